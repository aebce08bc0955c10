#!/usr/bin/env bash
# The customer's tour of tarncli against the provider sandbox: servers, domains and DNS, redirects,
# tickets, and one change (a DNS record created, listed and deleted again).
#   demo_tour.sh TARNCLI CONFIG_INI STATE_DIR
# TARNWICK_ENDPOINTS must point at the sandbox's endpoints file.
set -euo pipefail

tarncli="${1:?usage: demo_tour.sh TARNCLI CONFIG_INI STATE_DIR}"
config="${2:?usage: demo_tour.sh TARNCLI CONFIG_INI STATE_DIR}"
state="${3:?usage: demo_tour.sh TARNCLI CONFIG_INI STATE_DIR}"
options="'config_file'=>'$config';"

# The sandbox's demo customer.
srv_id=4711
order_id=3101
domain_id=8801

run() {  # command, parameter string: tarncli's lines with the CR of every line end removed
  "$tarncli" "$1" "$2" "$options" | tr -d '\r'
}

show() {  # heading, command, parameter string
  echo
  echo "== $1"
  run "$2" "$3"
}

show "Servers" server.list_servers ""
show "Details of server $srv_id" server.get_details "'srv_id' => '$srv_id';"
show "Live status of server $srv_id" server.get_server_status "'srv_id' => '$srv_id';"

# The day graph goes into the demo's state folder, as tarnwick puts it into its temporary folder.
graph="$state/tour_graph_day.png"
echo
echo "== Traffic graph of server $srv_id (day) into $graph"
"$tarncli" server.get_traffic_graph "'srv_id' => '$srv_id'; 'graph_mode' => '0';" \
  "$options 'output_file'=>'$graph';" | tr -d '\r'
[ -f "$graph" ] && echo "($(wc -c <"$graph") bytes written)"

show "Domain orders" domain.get_domain_orders ""
show "Details of domain order $order_id" domain.get_domain_order_details "'order_id' => '$order_id';"
show "DNS records of domain $domain_id" domain.dns_get_active_records "'domain_id' => '$domain_id';"
show "Redirect records of domain $domain_id" domain.redirect_get_active_records \
  "'domain_id' => '$domain_id';"
show "Support tickets (newest first)" support.get_customer_ticket_data \
  "'ticket_limit' => '20'; 'ticket_status' => '';"
show "Support queues" support.get_possible_queues ""

echo
echo "== Change: create a DNS record in domain $domain_id (subdomain demo-tour, A 198.51.100.99)"
created="$(run domain.dns_create_record "'domain_id' => '$domain_id'; 'dns_record_subdomain' => 'demo-tour'; \
'dns_record_type' => 'A'; 'dns_record_value' => '198.51.100.99'; 'dns_record_prio' => ''; \
'dns_record_ttl' => '86400';")"
printf '%s\n' "$created"
record_id="$(printf '%s\n' "$created" | sed -n 's/^dns record id : //p' | head -n 1)"
if [ -z "$record_id" ]; then
  # Say so plainly, but leave the rest of the demo (the window) to run.
  echo "demo: the DNS record was not created; the tour ends here" >&2
  exit 0
fi

show "DNS records of domain $domain_id with the new record $record_id" \
  domain.dns_get_active_records "'domain_id' => '$domain_id';"
show "Change: delete DNS record $record_id" domain.dns_delete_record "'dns_record_id' => '$record_id';"

