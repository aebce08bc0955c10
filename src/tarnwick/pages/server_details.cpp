// Loading everything about the selected server and writing it into the server pages.

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include "tarnwick/dialogs/loading_dialog.h"
#include "tarnwick/pages/server_os_group.h"
#include "tarnwick/pages/server_value_grid.h"
#include "tarnwick/pages/servers_page.h"
#include "tarnwick/tool/api_error.h"
#include "tarnwick/tool/argument_string.h"
#include "tarnwick/user_folders.h"
#include "tarnwick/widgets/busy_steps.h"

namespace {

// Shows a graph file in `image`; a file that is missing or no picture leaves it empty.
void show_graph_file(QLabel* image, const QString& file) {
  QPixmap picture;
  if (picture.load(file))
    image->setPixmap(picture);
  else
    image->clear();
}

// The OS images whose name equals the server's current OS are preselected; with the name offered
// twice in one group the later item ends up selected.
int current_os_item(const std::vector<OsImage>& images, const QString& os_name) {
  int selected = -1;
  for (std::size_t i = 0; i < images.size(); ++i)
    if (images[i].name == os_name) selected = int(i);
  return selected;
}

QStringList names_of(const std::vector<OsImage>& images) {
  QStringList names;
  for (const OsImage& image : images) names << image.name;
  return names;
}

}  // namespace

void ServersPage::forget_server_details() {
  server_loaded_ = false;
  enable_server_actions();
  cur_srv_data = {};
  cur_ipv6_data = {};
  cur_reset_data = {};
  cur_rescue_data = {};
  cur_srv_status = {};
  os_stable.clear();
  os_testing.clear();
  os_unstable.clear();
  // The previous server's graphs must not stand in for this one's.
  const std::array<QLabel*, 4> images = {Image1, Image2, Image3, Image4};
  for (std::size_t mode = 0; mode < graph_files.size(); ++mode) {
    QFile::remove(temp_path() + graph_files[mode]);
    images[mode]->clear();
  }
}

void ServersPage::load_server_details() {
  // Every page starts from nothing: what a step does not read stays empty, never the previous
  // server's value.
  forget_server_details();
  const QString server_id = selected_server_id_.value_or(QString());
  const auto server = [server_id](ArgumentString& params) { params.add(u"srv_id", server_id); };
  std::vector<ToolStep> steps;

  steps.push_back({.command = command_number::server_get_details,
                   .make =
                       [server](ArgumentString& params, ArgumentString&) {
                         server(params);
                         return true;
                       },
                   .percent = 0,
                   .progress = QStringLiteral("Loading server data"),
                   .read =
                       [this](const OutputLines& output) {
                         for (const RecordField<ServerDetails>& f : server_details_fields)
                           cur_srv_data.*(f.field) = output.value(f.label);
                         server_loaded_ = true;
                       }});

  // The reverse entry of the IPv6 address, when the server has one; quietly empty otherwise.
  steps.push_back({.command = command_number::server_ipv6addr_get_reverse,
                   .make =
                       [this, server](ArgumentString& params, ArgumentString&) {
                         cur_ipv6_data = {cur_srv_data.main_ipv6, cur_srv_data.ipv6_gateway, {}};
                         if (cur_ipv6_data.address.isEmpty()) return false;
                         server(params);
                         params.add(u"ipv6_address", cur_ipv6_data.address);
                         return true;
                       },
                   .percent = 15,
                   .progress = QStringLiteral("Loading IPv6 data"),
                   .show_error = false,
                   .read =
                       [this](const OutputLines& output) {
                         cur_ipv6_data.reverse_entry = output.value(u"reverse entry");
                       }});

  // The four traffic graphs; the tool writes each graph file only when its call succeeds. They
  // are shown by the graph type chosen once the load is over.
  for (std::size_t mode = 0; mode < graph_files.size(); ++mode) {
    const QString file = temp_path() + graph_files[mode];
    steps.push_back({.command = command_number::server_get_traffic_graph,
                     .make =
                         [server, mode, file](ArgumentString& params, ArgumentString& options) {
                           server(params);
                           params.add(u"graph_mode", QString::number(mode));
                           options.add(u"output_file", file);
                           return true;
                         },
                     .percent = mode == 0 ? 30 : -1,
                     .progress = QStringLiteral("Loading traffic graphs")});
  }

  steps.push_back({.command = command_number::server_ipaddr_get_reverse,
                   .make =
                       [this, server](ArgumentString& params, ArgumentString&) {
                         cur_reset_data = {cur_srv_data.server_name, {}, cur_srv_data.main_ip};
                         server(params);
                         params.add(u"ip_address", cur_srv_data.main_ip);
                         return true;
                       },
                   .percent = 45,
                   .progress = QStringLiteral("Loading erverse entry data"),
                   .read =
                       [this](const OutputLines& output) {
                         cur_reset_data.reverse_entry = output.value(u"reverse entry");
                       }});

  // server.get_server_status prints three blocks, each with "  message" and "  code", in the
  // order server load, server connected, server on.
  steps.push_back({.command = command_number::server_get_server_status,
                   .make =
                       [this, server](ArgumentString& params, ArgumentString&) {
                         cur_rescue_data = {cur_srv_data.server_name,
                                            cur_reset_data.reverse_entry,
                                            cur_srv_data.main_ip,
                                            cur_srv_data.status,
                                            {}};
                         server(params);
                         return true;
                       },
                   .percent = 60,
                   .progress = QStringLiteral("Loading server status"),
                   .read =
                       [this](const OutputLines& output) {
                         static const std::array<RecordField<ServerStatus>, 6> status_fields{{
                             {QStringLiteral("  message"), &ServerStatus::load_message},
                             {QStringLiteral("  code"), &ServerStatus::load_code},
                             {QStringLiteral("  message"), &ServerStatus::connected_message},
                             {QStringLiteral("  code"), &ServerStatus::connected_code},
                             {QStringLiteral("  message"), &ServerStatus::on_message},
                             {QStringLiteral("  code"), &ServerStatus::on_code},
                         }};
                         const std::vector<ServerStatus> blocks =
                             read_records(output, status_fields);
                         if (!blocks.empty()) cur_srv_status = blocks.front();
                       }});

  // server.get_possible_os_images prints one block per image (see OsImage); an image goes into
  // the group its status names exactly, any other status is offered nowhere.
  steps.push_back({.command = command_number::server_get_possible_os_images,
                   .make =
                       [server](ArgumentString& params, ArgumentString&) {
                         server(params);
                         return true;
                       },
                   .percent = 75,
                   .progress = QStringLiteral("Loading possible os image list"),
                   .read =
                       [this](const OutputLines& output) {
                         for (const OsImage& image : read_records(output, os_image_fields)) {
                           if (image.status == u"stable")
                             os_stable.push_back(image);
                           else if (image.status == u"testing")
                             os_testing.push_back(image);
                           else if (image.status == u"unstable")
                             os_unstable.push_back(image);
                         }
                       }});

  run_busy_steps({.window = window(),
                  .loading_dialog = true,
                  .finishing =
                      [this](const StepOutcome& outcome) {
                        // A failure that every further run repeats leaves the pages empty.
                        if (outcome.end == StepOutcome::End::lasting_failure)
                          forget_server_details();
                        set_load_progress(100, QStringLiteral("Done loading data"));
                      },
                  .done =
                      [this](const StepOutcome&) {
                        // The dialog has closed; the keyboard goes back to the window and the
                        // control it had.
                        if (LoadingDialog::current()) window()->activateWindow();
                        show_server_details();
                        emit server_shown();
                      }},
                 std::move(steps));
}

void ServersPage::show_server_details() {
  setUpdatesEnabled(false);
  const ServerDetails& d = cur_srv_data;
  sgrid_srv1->set_row(0, QStringLiteral("Server name:"), d.server_name);
  sgrid_srv1->set_row(1, QStringLiteral("Main IP address:"), d.main_ip);
  sgrid_srv1->set_row(2, QStringLiteral("Netmask:"), d.netmask);
  sgrid_srv1->set_row(3, QStringLiteral("Brodcast address:"), d.broadcast);
  sgrid_srv1->set_row(4, QStringLiteral("Default gateway:"), d.gateway);
  sgrid_srv2->set_row(0, QStringLiteral("Choosed operating system:"), d.os_name);
  sgrid_srv2->set_row(1, QStringLiteral("64Bit support operating system:"), d.os_64bit);
  sgrid_srv3->set_row(0, QStringLiteral("CPU/Processsor:"), d.processor);
  sgrid_srv3->set_row(1, QStringLiteral("Cores:"), d.cores);
  sgrid_srv3->set_row(2, QStringLiteral("64Bit support CPU:"), d.cpu_64bit);
  sgrid_srv3->set_row(3, QStringLiteral("RAM:"), d.ram_size + QStringLiteral(" MB ") + d.ram_type);
  sgrid_srv3->set_row(4, QStringLiteral("HDD:"),
                      d.hdd_count + QStringLiteral(" x ") + d.hdd_size + QStringLiteral(" GB"));
  sgrid_srv3->set_row(5, QStringLiteral("Hardware RAID:"), d.hw_raid);
  sgrid_srv3->set_row(6, QStringLiteral("Hardware RAID level:"), d.hw_raid_level);

  sgrid_srv_ipv6->set_row(0, QStringLiteral("IPv6 address:"), cur_ipv6_data.address);
  sgrid_srv_ipv6->set_row(1, QStringLiteral("IPv6 gateway:"), cur_ipv6_data.gateway);
  sgrid_srv_ipv6->set_row(2, QStringLiteral("Reverse entry:"), cur_ipv6_data.reverse_entry);
  edit_rev_entry->setText(cur_ipv6_data.reverse_entry);
  const bool has_ipv6 = !cur_ipv6_data.address.isEmpty();
  btn_ch_rev_entry->setVisible(has_ipv6);
  btn_set_ipv6->setVisible(!has_ipv6);

  sgrid_srv_live->set_row(0, QStringLiteral("Server status:"), cur_srv_status.on_message);
  sgrid_srv_live->set_row(1, QStringLiteral("Network status of the server:"),
                          cur_srv_status.connected_message);

  sgrid_srv_reset->set_row(0, QStringLiteral("Server name:"), cur_reset_data.server_name);
  sgrid_srv_reset->set_row(1, QStringLiteral("Reverse server name:"), cur_reset_data.reverse_entry);
  sgrid_srv_reset->set_row(2, QStringLiteral("Main IP address:"), cur_reset_data.main_ip);
  sgrid_srv_rescue->set_row(0, QStringLiteral("Server name:"), cur_rescue_data.server_name);
  sgrid_srv_rescue->set_row(1, QStringLiteral("Reverse server name:"),
                            cur_rescue_data.reverse_entry);
  sgrid_srv_rescue->set_row(2, QStringLiteral("Main IP address:"), cur_rescue_data.main_ip);
  sgrid_srv_rescue->set_row(3, QStringLiteral("Rescue mode:"), cur_rescue_data.rescue_mode);
  sgrid_srv_install->set_row(0, QStringLiteral("Server name:"), d.server_name);
  sgrid_srv_install->set_row(1, QStringLiteral("Current operating system:"), d.os_name);

  rg_stable->set_items(names_of(os_stable), current_os_item(os_stable, d.os_name));
  rg_testing->set_items(names_of(os_testing), current_os_item(os_testing, d.os_name));
  rg_unstable->set_items(names_of(os_unstable), current_os_item(os_unstable, d.os_name));
  // The new items come in the keyboard order between the grid and "Execute reinstall".
  QWidget* previous = sgrid_srv_install;
  for (const OsRadioGroup* group : {rg_stable, rg_testing, rg_unstable})
    for (QAbstractButton* item : group->item_buttons()) {
      setTabOrder(previous, item);
      previous = item;
    }
  setTabOrder(previous, btn_reinstall);

  for (ValueGrid* grid : {sgrid_srv1, sgrid_srv2, sgrid_srv3, sgrid_srv_ipv6, sgrid_srv_live,
                          sgrid_srv_reset, sgrid_srv_rescue, sgrid_srv_install})
    grid->fit();
  show_graph_type();
  enable_server_actions();
  setUpdatesEnabled(true);
}

void ServersPage::enable_server_actions() {
  for (QPushButton* button : {btn_reset, btn_activ_res, btn_reinstall, btn_set_ipv6})
    button->setEnabled(server_loaded_);
}

// Which picture shows which graph file, by the type chosen; no tool runs.
void ServersPage::show_graph_type() {
  if (!selected_server_id_) return;
  const QString dir = temp_path();
  const int type = cb_graph->findText(cb_graph->currentText());
  const std::array<QLabel*, 4> images = {Image1, Image2, Image3, Image4};
  if (type <= 0) {
    for (std::size_t i = 0; i < images.size(); ++i) {
      show_graph_file(images[i], dir + graph_files[i]);
      images[i]->show();
    }
    return;
  }
  show_graph_file(Image1, dir + graph_files[std::size_t(type - 1)]);
  for (QLabel* image : {Image2, Image3, Image4}) image->hide();
}
