// Loading everything about the selected server and writing it into the server pages.

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include "tarnwick/dialogs/loading_dialog.h"
#include "tarnwick/pages/busy_steps.h"
#include "tarnwick/pages/server_os_group.h"
#include "tarnwick/pages/server_value_grid.h"
#include "tarnwick/pages/servers_page.h"
#include "tarnwick/tool/api_error.h"
#include "tarnwick/tool/argument_string.h"
#include "tarnwick/user_folders.h"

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
  server_details_ = {};
  ipv6_data_ = {};
  reset_data_ = {};
  rescue_data_ = {};
  server_status_ = {};
  stable_os_images_.clear();
  testing_os_images_.clear();
  unstable_os_images_.clear();
  // The previous server's graphs must not stand in for this one's.
  const std::array<QLabel*, 4> images = {day_graph_image_, week_graph_image_, month_graph_image_,
                                         year_graph_image_};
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
                           server_details_.*(f.field) = output.value(f.label);
                         server_loaded_ = true;
                       }});

  // The reverse entry of the IPv6 address, when the server has one; quietly empty otherwise.
  steps.push_back({.command = command_number::server_ipv6addr_get_reverse,
                   .make =
                       [this, server](ArgumentString& params, ArgumentString&) {
                         ipv6_data_ = {server_details_.main_ipv6, server_details_.ipv6_gateway, {}};
                         if (ipv6_data_.address.isEmpty()) return false;
                         server(params);
                         params.add(u"ipv6_address", ipv6_data_.address);
                         return true;
                       },
                   .percent = 15,
                   .progress = QStringLiteral("Loading IPv6 data"),
                   .show_error = false,
                   .read =
                       [this](const OutputLines& output) {
                         ipv6_data_.reverse_entry =
                             output.value(labels::ipv6_reverse::reverse_entry);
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
                         reset_data_ = {server_details_.server_name, {}, server_details_.main_ip};
                         server(params);
                         params.add(u"ip_address", server_details_.main_ip);
                         return true;
                       },
                   .percent = 45,
                   .progress = QStringLiteral("Loading erverse entry data"),
                   .read =
                       [this](const OutputLines& output) {
                         reset_data_.reverse_entry =
                             output.value(labels::ip_reverse::reverse_entry);
                       }});

  // server.get_server_status prints three blocks, each with "  message" and "  code", in the
  // order server load, server connected, server on.
  steps.push_back(
      {.command = command_number::server_get_server_status,
       .make =
           [this, server](ArgumentString& params, ArgumentString&) {
             rescue_data_ = {server_details_.server_name,
                             reset_data_.reverse_entry,
                             server_details_.main_ip,
                             server_details_.status,
                             {}};
             server(params);
             return true;
           },
       .percent = 60,
       .progress = QStringLiteral("Loading server status"),
       .read =
           [this](const OutputLines& output) {
             static const std::array<RecordField<ServerStatus>, 6> status_fields{{
                 record_field(labels::server_status::message, &ServerStatus::load_message),
                 record_field(labels::server_status::code, &ServerStatus::load_code),
                 record_field(labels::server_status::message, &ServerStatus::connected_message),
                 record_field(labels::server_status::code, &ServerStatus::connected_code),
                 record_field(labels::server_status::message, &ServerStatus::on_message),
                 record_field(labels::server_status::code, &ServerStatus::on_code),
             }};
             const std::vector<ServerStatus> blocks = read_records(output, status_fields);
             if (!blocks.empty()) server_status_ = blocks.front();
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
                             stable_os_images_.push_back(image);
                           else if (image.status == u"testing")
                             testing_os_images_.push_back(image);
                           else if (image.status == u"unstable")
                             unstable_os_images_.push_back(image);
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
  const ServerDetails& d = server_details_;
  configuration_grid_->set_row(0, QStringLiteral("Server name:"), d.server_name);
  configuration_grid_->set_row(1, QStringLiteral("Main IP address:"), d.main_ip);
  configuration_grid_->set_row(2, QStringLiteral("Netmask:"), d.netmask);
  configuration_grid_->set_row(3, QStringLiteral("Brodcast address:"), d.broadcast);
  configuration_grid_->set_row(4, QStringLiteral("Default gateway:"), d.gateway);
  software_grid_->set_row(0, QStringLiteral("Choosed operating system:"), d.os_name);
  software_grid_->set_row(1, QStringLiteral("64Bit support operating system:"), d.os_64bit);
  hardware_grid_->set_row(0, QStringLiteral("CPU/Processsor:"), d.processor);
  hardware_grid_->set_row(1, QStringLiteral("Cores:"), d.cores);
  hardware_grid_->set_row(2, QStringLiteral("64Bit support CPU:"), d.cpu_64bit);
  hardware_grid_->set_row(3, QStringLiteral("RAM:"),
                          d.ram_size + QStringLiteral(" MB ") + d.ram_type);
  hardware_grid_->set_row(4, QStringLiteral("HDD:"),
                          d.hdd_count + QStringLiteral(" x ") + d.hdd_size + QStringLiteral(" GB"));
  hardware_grid_->set_row(5, QStringLiteral("Hardware RAID:"), d.hw_raid);
  hardware_grid_->set_row(6, QStringLiteral("Hardware RAID level:"), d.hw_raid_level);

  ipv6_grid_->set_row(0, QStringLiteral("IPv6 address:"), ipv6_data_.address);
  ipv6_grid_->set_row(1, QStringLiteral("IPv6 gateway:"), ipv6_data_.gateway);
  ipv6_grid_->set_row(2, QStringLiteral("Reverse entry:"), ipv6_data_.reverse_entry);
  reverse_entry_edit_->setText(ipv6_data_.reverse_entry);
  const bool has_ipv6 = !ipv6_data_.address.isEmpty();
  change_reverse_button_->setVisible(has_ipv6);
  create_ipv6_button_->setVisible(!has_ipv6);

  live_status_grid_->set_row(0, QStringLiteral("Server status:"), server_status_.on_message);
  live_status_grid_->set_row(1, QStringLiteral("Network status of the server:"),
                             server_status_.connected_message);

  reset_grid_->set_row(0, QStringLiteral("Server name:"), reset_data_.server_name);
  reset_grid_->set_row(1, QStringLiteral("Reverse server name:"), reset_data_.reverse_entry);
  reset_grid_->set_row(2, QStringLiteral("Main IP address:"), reset_data_.main_ip);
  rescue_grid_->set_row(0, QStringLiteral("Server name:"), rescue_data_.server_name);
  rescue_grid_->set_row(1, QStringLiteral("Reverse server name:"), rescue_data_.reverse_entry);
  rescue_grid_->set_row(2, QStringLiteral("Main IP address:"), rescue_data_.main_ip);
  rescue_grid_->set_row(3, QStringLiteral("Rescue mode:"), rescue_data_.rescue_mode);
  install_grid_->set_row(0, QStringLiteral("Server name:"), d.server_name);
  install_grid_->set_row(1, QStringLiteral("Current operating system:"), d.os_name);

  stable_os_group_->set_items(names_of(stable_os_images_),
                              current_os_item(stable_os_images_, d.os_name));
  testing_os_group_->set_items(names_of(testing_os_images_),
                               current_os_item(testing_os_images_, d.os_name));
  unstable_os_group_->set_items(names_of(unstable_os_images_),
                                current_os_item(unstable_os_images_, d.os_name));
  // The new items come in the keyboard order between the grid and "Execute reinstall".
  QWidget* previous = install_grid_;
  for (const OsRadioGroup* group : {stable_os_group_, testing_os_group_, unstable_os_group_})
    for (QAbstractButton* item : group->item_buttons()) {
      setTabOrder(previous, item);
      previous = item;
    }
  setTabOrder(previous, reinstall_button_);

  for (ValueGrid* grid : {configuration_grid_, software_grid_, hardware_grid_, ipv6_grid_,
                          live_status_grid_, reset_grid_, rescue_grid_, install_grid_})
    grid->fit();
  show_graph_type();
  enable_server_actions();
  setUpdatesEnabled(true);
}

void ServersPage::enable_server_actions() {
  for (QPushButton* button :
       {reset_button_, activate_rescue_button_, reinstall_button_, create_ipv6_button_})
    button->setEnabled(server_loaded_);
}

// Which picture shows which graph file, by the type chosen; no tool runs.
void ServersPage::show_graph_type() {
  if (!selected_server_id_) return;
  const QString dir = temp_path();
  const int type = graph_type_box_->findText(graph_type_box_->currentText());
  const std::array<QLabel*, 4> images = {day_graph_image_, week_graph_image_, month_graph_image_,
                                         year_graph_image_};
  if (type <= 0) {
    for (std::size_t i = 0; i < images.size(); ++i) {
      show_graph_file(images[i], dir + graph_files[i]);
      images[i]->show();
    }
    return;
  }
  show_graph_file(day_graph_image_, dir + graph_files[std::size_t(type - 1)]);
  for (QLabel* image : {week_graph_image_, month_graph_image_, year_graph_image_}) image->hide();
}
