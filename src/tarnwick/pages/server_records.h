#pragma once
// What tarnwick keeps about the customer's servers: every field is text exactly as tarncli printed
// it (nothing trimmed or converted); an empty text means the tool printed nothing there. The
// labels below are those of tarncli's output lines, blanks included.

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
    {QStringLiteral("order id"), &ServerContract::order_id},
    {QStringLiteral("  description"), &ServerContract::description},
    {QStringLiteral("  server id"), &ServerContract::server_id},
    {QStringLiteral("  server main ip"), &ServerContract::main_ip},
    {QStringLiteral("  server name"), &ServerContract::server_name},
    {QStringLiteral("  status"), &ServerContract::status},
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
    {QStringLiteral("OS ID"), &OsImage::os_id},
    {QStringLiteral("  name"), &OsImage::name},
    {QStringLiteral("  64bit support"), &OsImage::is_64bit},
    {QStringLiteral("  raidlevel"), &OsImage::raid_level},
    {QStringLiteral("  status"), &OsImage::status},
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

// The lines of server.get_details, read by label prefix (the first line that starts with it).
// The server's status is read with the whole padded label of its line: the bare "status" would
// first find the answer's status line and give its code ("100") instead.
inline const std::array<RecordField<ServerDetails>, 28> server_details_fields{{
    {QStringLiteral("order number"), &ServerDetails::order_number},
    {QStringLiteral("description"), &ServerDetails::description},
    {QStringLiteral("server id"), &ServerDetails::server_id},
    {QStringLiteral("server main ip"), &ServerDetails::main_ip},
    {QStringLiteral("server name"), &ServerDetails::server_name},
    {QStringLiteral("netmask"), &ServerDetails::netmask},
    {QStringLiteral("broadcast addr."), &ServerDetails::broadcast},
    {QStringLiteral("gateway"), &ServerDetails::gateway},
    {QStringLiteral("status          "), &ServerDetails::status},
    {QStringLiteral("default password"), &ServerDetails::default_password},
    {QStringLiteral("MAC address"), &ServerDetails::mac},
    {QStringLiteral("MAC (device 2)"), &ServerDetails::mac2},
    {QStringLiteral("processor"), &ServerDetails::processor},
    {QStringLiteral("number of cores"), &ServerDetails::cores},
    {QStringLiteral("clock rate (MHz)"), &ServerDetails::clock_mhz},
    {QStringLiteral("64bit support"), &ServerDetails::cpu_64bit},
    {QStringLiteral("RAM type"), &ServerDetails::ram_type},
    {QStringLiteral("RAM size"), &ServerDetails::ram_size},
    {QStringLiteral("HDD type"), &ServerDetails::hdd_type},
    {QStringLiteral("HDD size"), &ServerDetails::hdd_size},
    {QStringLiteral("HDD count"), &ServerDetails::hdd_count},
    {QStringLiteral("HW raid support"), &ServerDetails::hw_raid},
    {QStringLiteral("HW raid level"), &ServerDetails::hw_raid_level},
    {QStringLiteral("OS ID"), &ServerDetails::os_id},
    {QStringLiteral("OS name"), &ServerDetails::os_name},
    {QStringLiteral("OS 64bit support"), &ServerDetails::os_64bit},
    {QStringLiteral("server main ipv6"), &ServerDetails::main_ipv6},
    {QStringLiteral("ipv6 gateway"), &ServerDetails::ipv6_gateway},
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
