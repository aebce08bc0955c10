// Loading everything about the selected server and writing it into the server pages.

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <memory>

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

// What the pages showed of a server before a load began: put back as it was when the load is
// cancelled, without loading it again (the traffic graphs as the bytes of their files).
struct ServersPage::ShownServer {
  std::optional<QString> server_id;
  ServerService::ServerState state;
  std::array<std::optional<QByteArray>, 4> graphs;
};

ServersPage::ShownServer ServersPage::keep_shown_server() const {
  ShownServer shown{.server_id = shown_server_id_, .state = service_.server_state(), .graphs = {}};
  for (std::size_t mode = 0; mode < graph_files.size(); ++mode) {
    QFile file(temp_path() + graph_files[mode]);
    if (file.open(QIODevice::ReadOnly)) shown.graphs[mode] = file.readAll();
  }
  return shown;
}

void ServersPage::put_back(const ShownServer& shown) {
  forget_server_details();
  selected_server_id_ = shown.server_id;
  shown_server_id_ = shown.server_id;
  service_.put_back(shown.state);
  for (std::size_t mode = 0; mode < graph_files.size(); ++mode) {
    if (!shown.graphs[mode]) continue;
    QFile file(temp_path() + graph_files[mode]);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(*shown.graphs[mode]);
  }
  if (shown.server_id) {
    select_row_quietly(shown.server_id);
    return;
  }
  // Nothing was shown before: no row stays selected, and the pages say why they are empty.
  const QSignalBlocker quiet(server_list_grid_);
  const QSignalBlocker quiet_selection(server_list_grid_->selectionModel());
  server_list_grid_->clearSelection();
  server_list_grid_->setCurrentIndex({});
  selected_row_.reset();
  cancelled_label_->show();
}

void ServersPage::learn_ipv6_address() {
  const QString& address = service_.details().main_ipv6;
  if (!shown_server_id_ || address.isEmpty() || known_ipv6_[*shown_server_id_] == address) return;
  known_ipv6_[*shown_server_id_] = address;
  update_filter();
}

void ServersPage::forget_server_details() {
  service_.forget_server();
  enable_server_actions();
  // The previous server's graphs must not stand in for this one's.
  const std::array<QLabel*, 4> images = {day_graph_image_, week_graph_image_, month_graph_image_,
                                         year_graph_image_};
  for (std::size_t mode = 0; mode < graph_files.size(); ++mode) {
    QFile::remove(temp_path() + graph_files[mode]);
    images[mode]->clear();
  }
}

void ServersPage::load_server_details() {
  // What was shown comes back should the load be cancelled.
  auto before = std::make_shared<const ShownServer>(keep_shown_server());
  // Every page starts from nothing, and shows it at once: what a step does not read stays
  // empty, never the previous server's value, and no value of the previous server stands under
  // the newly selected row while this one loads.
  forget_server_details();
  cancelled_label_->hide();
  shown_server_id_ = selected_server_id_;
  show_server_details();
  const QString dir = temp_path();
  std::array<QString, 4> graph_paths;
  for (std::size_t mode = 0; mode < graph_files.size(); ++mode)
    graph_paths[mode] = dir + graph_files[mode];
  std::vector<ToolStep> steps =
      service_.server_load(selected_server_id_.value_or(QString()), graph_paths);
  // Everything read: the filter learns the server's IPv6 address.
  steps.push_back(bind_step([this] { learn_ipv6_address(); }));

  run_busy_steps(context_,
                 {.window = window(),
                  .loading_dialog = true,
                  .last_progress = QStringLiteral("Done loading data"),
                  .done =
                      [this, before](const StepOutcome& outcome) {
                        // A failure that every further run repeats leaves the pages empty.
                        if (outcome.end == StepOutcome::End::lasting_failure)
                          forget_server_details();
                        // Cancelled: the server shown before is shown again, not half of each.
                        if (outcome.end == StepOutcome::End::cancelled) put_back(*before);
                        if (!outcome.completed()) learn_ipv6_address();
                        // The dialog has closed; the keyboard goes back to the window and the
                        // control it had.
                        if (context_.loading) window()->activateWindow();
                        show_server_details();
                        emit server_shown();
                      }},
                 std::move(steps));
}

void ServersPage::show_server_details() {
  setUpdatesEnabled(false);
  const ServerDetails& d = service_.details();
  configuration_grid_->set_row(0, QStringLiteral("Server name:"), d.server_name);
  configuration_grid_->set_row(1, QStringLiteral("Main IP address:"), d.main_ip);
  configuration_grid_->set_row(2, QStringLiteral("Netmask:"), d.netmask);
  configuration_grid_->set_row(3, QStringLiteral("Brodcast address:"), d.broadcast);
  configuration_grid_->set_row(4, QStringLiteral("Default gateway:"), d.gateway);
  // The id tarncli's server commands take (srv_id), which is not the order number.
  configuration_grid_->set_row(5, QStringLiteral("Server id:"), d.server_id);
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

  ipv6_grid_->set_row(0, QStringLiteral("IPv6 address:"), service_.ipv6().address);
  ipv6_grid_->set_row(1, QStringLiteral("IPv6 gateway:"), service_.ipv6().gateway);
  ipv6_grid_->set_row(2, QStringLiteral("Reverse entry:"), service_.ipv6().reverse_entry);
  reverse_entry_edit_->setText(service_.ipv6().reverse_entry);
  const bool has_ipv6 = !service_.ipv6().address.isEmpty();
  change_reverse_button_->setVisible(has_ipv6);
  create_ipv6_button_->setVisible(!has_ipv6);

  live_status_grid_->set_row(0, QStringLiteral("Server status:"), service_.status().on_message);
  live_status_grid_->set_row(1, QStringLiteral("Network status of the server:"),
                             service_.status().connected_message);

  reset_grid_->set_row(0, QStringLiteral("Server name:"), service_.reset().server_name);
  reset_grid_->set_row(1, QStringLiteral("Reverse server name:"), service_.reset().reverse_entry);
  reset_grid_->set_row(2, QStringLiteral("Main IP address:"), service_.reset().main_ip);
  rescue_grid_->set_row(0, QStringLiteral("Server name:"), service_.rescue().server_name);
  rescue_grid_->set_row(1, QStringLiteral("Reverse server name:"), service_.rescue().reverse_entry);
  rescue_grid_->set_row(2, QStringLiteral("Main IP address:"), service_.rescue().main_ip);
  rescue_grid_->set_row(3, QStringLiteral("Rescue mode:"), service_.rescue().rescue_mode);
  install_grid_->set_row(0, QStringLiteral("Server name:"), d.server_name);
  install_grid_->set_row(1, QStringLiteral("Current operating system:"), d.os_name);

  stable_os_group_->set_items(names_of(service_.stable_images()),
                              current_os_item(service_.stable_images(), d.os_name));
  testing_os_group_->set_items(names_of(service_.testing_images()),
                               current_os_item(service_.testing_images(), d.os_name));
  unstable_os_group_->set_items(names_of(service_.unstable_images()),
                                current_os_item(service_.unstable_images(), d.os_name));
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
    button->setEnabled(service_.details_loaded());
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
