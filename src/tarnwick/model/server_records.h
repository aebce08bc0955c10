#pragma once
// What tarnwick keeps about the customer's servers: every field is text exactly as tarncli printed
// it (nothing trimmed or converted); an empty text means the tool printed nothing there. Each
// field is bound to the row of tarncli's layout it is read from (common/output_labels.h).

#include <QString>
#include <array>

#include "tarnwick/tool/output_lines.h"

// One server contract of the list (server.list_servers). Each contract is printed as
//   order id: <order id>
//     description   : ...
//     server id     : ...
//     server main ip: ...
//     server name   : ...
//     status        : ...
struct ServerContract {
  QString order_id;
  QString description;
  QString server_id;
  QString main_ip;
  QString server_name;
  QString status;
};

inline const std::array<RecordField<ServerContract>, 6> server_contract_fields{{
    record_field(labels::server_list::order_id, &ServerContract::order_id),
    record_field(labels::server_list::description, &ServerContract::description),
    record_field(labels::server_list::server_id, &ServerContract::server_id),
    record_field(labels::server_list::main_ip, &ServerContract::main_ip),
    record_field(labels::server_list::server_name, &ServerContract::server_name),
    record_field(labels::server_list::status, &ServerContract::status),
}};

// One installable operating system image (server.get_possible_os_images), printed as
//   OS ID: <os id>
//     name          : ...
//     64bit support : ...
//     raidlevel     : ...
//     status        : stable | testing | unstable | ...
struct OsImage {
  QString is_64bit;
  QString name;
  QString raid_level;
  QString status;
  QString os_id;
};

inline const std::array<RecordField<OsImage>, 5> os_image_fields{{
    record_field(labels::os_images::os_id, &OsImage::os_id),
    record_field(labels::os_images::name, &OsImage::name),
    record_field(labels::os_images::is_64bit, &OsImage::is_64bit),
    record_field(labels::os_images::raid_level, &OsImage::raid_level),
    record_field(labels::os_images::status, &OsImage::status),
}};

// The details of the selected server (server.get_details): one "<label>: <value>" line each,
// the labels padded with blanks up to the colon, after the answer's own status line
// ("status: 100") and the title.
struct ServerDetails {
  QString order_number;
  QString description;
  QString server_id;
  QString main_ip;
  QString server_name;
  QString netmask;
  QString broadcast;
  QString gateway;
  QString status;
  // The server's initial administrator password. Kept with the other details, never shown,
  // written or logged by tarnwick.
  QString default_password;
  QString mac;
  QString mac2;
  QString processor;
  QString cores;
  QString clock_mhz;
  QString cpu_64bit;
  QString ram_type;
  QString ram_size;
  QString hdd_type;
  QString hdd_size;
  QString hdd_count;
  QString hw_raid;
  QString hw_raid_level;
  QString os_id;
  QString os_name;
  QString os_64bit;
  QString main_ipv6;
  QString ipv6_gateway;
};

// The lines of server.get_details, each read by its exact label.
inline const std::array<RecordField<ServerDetails>, 28> server_details_fields{{
    record_field(labels::server_details::order_number, &ServerDetails::order_number),
    record_field(labels::server_details::description, &ServerDetails::description),
    record_field(labels::server_details::server_id, &ServerDetails::server_id),
    record_field(labels::server_details::main_ip, &ServerDetails::main_ip),
    record_field(labels::server_details::server_name, &ServerDetails::server_name),
    record_field(labels::server_details::netmask, &ServerDetails::netmask),
    record_field(labels::server_details::broadcast, &ServerDetails::broadcast),
    record_field(labels::server_details::gateway, &ServerDetails::gateway),
    record_field(labels::server_details::status, &ServerDetails::status),
    record_field(labels::server_details::default_password, &ServerDetails::default_password),
    record_field(labels::server_details::mac, &ServerDetails::mac),
    record_field(labels::server_details::mac2, &ServerDetails::mac2),
    record_field(labels::server_details::processor, &ServerDetails::processor),
    record_field(labels::server_details::cores, &ServerDetails::cores),
    record_field(labels::server_details::clock_mhz, &ServerDetails::clock_mhz),
    record_field(labels::server_details::cpu_64bit, &ServerDetails::cpu_64bit),
    record_field(labels::server_details::ram_type, &ServerDetails::ram_type),
    record_field(labels::server_details::ram_size, &ServerDetails::ram_size),
    record_field(labels::server_details::hdd_type, &ServerDetails::hdd_type),
    record_field(labels::server_details::hdd_size, &ServerDetails::hdd_size),
    record_field(labels::server_details::hdd_count, &ServerDetails::hdd_count),
    record_field(labels::server_details::hw_raid, &ServerDetails::hw_raid),
    record_field(labels::server_details::hw_raid_level, &ServerDetails::hw_raid_level),
    record_field(labels::server_details::os_id, &ServerDetails::os_id),
    record_field(labels::server_details::os_name, &ServerDetails::os_name),
    record_field(labels::server_details::os_64bit, &ServerDetails::os_64bit),
    record_field(labels::server_details::main_ipv6, &ServerDetails::main_ipv6),
    record_field(labels::server_details::ipv6_gateway, &ServerDetails::ipv6_gateway),
}};

// The "IPv6 address" page: address and gateway from the details, the reverse entry from
// server.ipv6addr_get_reverse ("reverse entry   : <name>").
struct Ipv6Data {
  QString address;
  QString gateway;
  QString reverse_entry;
};

// The "Premium webreset" page: name and main address from the details, the reverse entry of the
// main address from server.ipaddr_get_reverse.
struct ResetData {
  QString server_name;
  QString reverse_entry;
  QString main_ip;
};

// The "Rescue system" page; the rescue mode is the server's status, perform_reset "true" or
// "false" once the rescue system was activated.
struct RescueData {
  QString server_name;
  QString reverse_entry;
  QString main_ip;
  QString rescue_mode;
  QString perform_reset;
};

// The live status (server.get_server_status), three blocks in this order, each
//   server load | server connected | server on
//     message: ...
//     code: ...
struct ServerStatus {
  QString load_code;
  QString load_message;
  QString connected_code;
  QString connected_message;
  QString on_code;
  QString on_message;
};
