// The actions on the selected server: creating its main IPv6 address, changing the address's
// reverse entry, hard reset, rescue system and automatic re-installation. None of them reloads
// the server afterwards; the pages keep what was loaded when the server was selected, apart
// from what the action itself changed (the new address, the new reverse entry). An action whose
// answer was lost after it went out may have been made: then the server is loaded anew. Reset and
// re-installation ask first. With no server loaded their buttons are disabled.

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "tarnwick/pages/busy_steps.h"
#include "tarnwick/pages/server_os_group.h"
#include "tarnwick/pages/server_value_grid.h"
#include "tarnwick/pages/servers_page.h"
#include "tarnwick/tool/api_error.h"
#include "tarnwick/tool/argument_string.h"
#include "tarnwick/user_folders.h"

namespace {

void tell(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, QStringLiteral("Quellar Tarnwick"), text);
}

// Asks before an action that cannot be undone. No is the default button and Escape answers No,
// so only a deliberate Yes runs the action.
bool confirmed(QWidget* parent, const QString& question) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Question"), question,
                  QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

// Runs one action command with the main window busy; once the window is usable again, shows
// `success` (an error has been shown in the error dialog meanwhile), or loads the server anew
// when the action may have been made without its answer.
void run_action(ServersPage* page, int command, const ArgumentString& params,
                const QString& success) {
  const QString& text = params.text();  // the steps below keep their own copy
  QWidget* window = page->window();
  run_busy_steps({.window = window,
                  .done =
                      [page, window, success](const StepOutcome& outcome) {
                        if (outcome.change_unconfirmed) return page->load_server_details();
                        if (outcome.completed()) tell(window, success);
                      }},
                 {{.command = command, .make = send_pairs(text), .stop_on_error = true}});
}

}  // namespace

void ServersPage::create_ipv6_address() {
  if (!selected_server_id_) return;
  const QString server_id = *selected_server_id_;
  const auto server = [server_id](ArgumentString& params, ArgumentString&) {
    params.add(u"srv_id", server_id);
    return true;
  };
  std::vector<ToolStep> steps;
  steps.push_back(
      {.command = command_number::server_ipv6addr_set_main, .make = server, .stop_on_error = true});
  // The address the provider chose comes with the server's details.
  steps.push_back({.command = command_number::server_get_details,
                   .make = server,
                   .stop_on_error = true,
                   .read = [this](const OutputLines& output) {
                     server_details_.ipv6_gateway =
                         output.value(labels::server_details::ipv6_gateway);
                     server_details_.main_ipv6 = output.value(labels::server_details::main_ipv6);
                     ipv6_data_.address = server_details_.main_ipv6;
                     ipv6_data_.gateway = server_details_.ipv6_gateway;
                   }});
  steps.push_back({.command = command_number::server_ipv6addr_get_reverse,
                   .make =
                       [this, server](ArgumentString& params, ArgumentString& options) {
                         server(params, options);
                         params.add(u"ipv6_address", ipv6_data_.address);
                         return true;
                       },
                   .show_error = false,
                   .stop_on_error = true,
                   .read =
                       [this](const OutputLines& output) {
                         ipv6_data_.reverse_entry =
                             output.value(labels::ipv6_reverse::reverse_entry);
                       }});
  run_busy_steps({.window = window(),
                  .done =
                      [this](const StepOutcome& outcome) {
                        if (outcome.change_unconfirmed) return load_server_details();
                        if (!outcome.completed()) return;
                        change_reverse_button_->show();
                        create_ipv6_button_->hide();
                        ipv6_grid_->set_row(0, QStringLiteral("IPv6 address:"), ipv6_data_.address);
                        ipv6_grid_->set_row(1, QStringLiteral("IPv6 gateway:"), ipv6_data_.gateway);
                        ipv6_grid_->set_row(2, QStringLiteral("Reverse entry:"),
                                            ipv6_data_.reverse_entry);
                        reverse_entry_edit_->setText(ipv6_data_.reverse_entry);
                        ipv6_grid_->fit();
                      }},
                 std::move(steps));
}

void ServersPage::change_reverse_entry() {
  if (!selected_server_id_) return;
  ArgumentString params;
  params.add(u"srv_id", *selected_server_id_)
      .add_typed(u"reverse_entry", reverse_entry_edit_->text(), QStringLiteral("Reverse entry"))
      .add(u"ipv6_address", ipv6_data_.address);
  if (params.refused()) {
    QMessageBox::warning(window(), QStringLiteral("Error"), params.refused_message());
    return;
  }
  const QString& text = params.text();  // the steps below keep their own copy
  const QString entry = reverse_entry_edit_->text();
  run_busy_steps({.window = window(),
                  .done =
                      [this](const StepOutcome& outcome) {
                        if (outcome.change_unconfirmed) return load_server_details();
                        if (outcome.completed())
                          tell(window(), QStringLiteral("Reverse entry successfully changed!"));
                      }},
                 {{.command = command_number::server_ipv6addr_set_reverse,
                   .make = send_pairs(text),
                   .stop_on_error = true,
                   // A change that went through is what the provider stores from now on; a refused
                   // one puts the stored entry back into the box.
                   .read =
                       [this, entry](const OutputLines&) {
                         ipv6_data_.reverse_entry = entry;
                         ipv6_grid_->set_row(2, QStringLiteral("Reverse entry:"), entry);
                         ipv6_grid_->fit();
                       },
                   .read_error =
                       [this](const OutputLines&) {
                         reverse_entry_edit_->setText(ipv6_data_.reverse_entry);
                       }}});
}

void ServersPage::reset_server() {
  if (!selected_server_id_) return;
  ArgumentString params;
  params.add(u"srv_id", *selected_server_id_);
  // A hard reset cuts the power: the question names the server it is about.
  if (!confirmed(window(), QStringLiteral("Really reset %1 (%2) now?")
                               .arg(server_details_.server_name, server_details_.main_ip)))
    return;
  run_action(this, command_number::server_reset, params,
             QStringLiteral("Server successfully reset!"));
}

void ServersPage::activate_rescue_system() {
  if (!selected_server_id_) return;
  rescue_data_.perform_reset =
      rescue_reset_check_->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
  ArgumentString params;
  params.add(u"srv_id", *selected_server_id_).add(u"srv_perform_reset", rescue_data_.perform_reset);
  run_action(this, command_number::server_rescue_activate, params,
             QStringLiteral("Rescue mode successfully activated!"));
}

void ServersPage::reinstall_server() {
  if (!selected_server_id_) return;
  // Where more than one group holds a selection (the current OS preselected in two of them), the
  // later group wins: unstable over testing over stable.
  QString os_id = QStringLiteral("-1");
  QString os_name;
  const std::array<std::pair<const OsRadioGroup*, const std::vector<OsImage>*>, 3> groups = {{
      {stable_os_group_, &stable_os_images_},
      {testing_os_group_, &testing_os_images_},
      {unstable_os_group_, &unstable_os_images_},
  }};
  for (const auto& [group, images] : groups) {
    const int i = group->selected_index();
    if (i >= 0 && std::size_t(i) < images->size()) {
      os_id = (*images)[std::size_t(i)].os_id;
      os_name = (*images)[std::size_t(i)].name;
    }
  }
  if (os_id == u"-1") {
    tell(window(), QStringLiteral("No operating system selected!"));
    return;
  }
  // The re-installation erases the server's disks, and the current OS is preselected: one click
  // must not start it.
  if (!confirmed(window(),
                 QStringLiteral("Really re-install %1 (%2) with %3? All data on the server will "
                                "be lost.")
                     .arg(server_details_.server_name, server_details_.main_ip, os_name)))
    return;
  ArgumentString params;
  params.add(u"srv_id", *selected_server_id_)
      .add(u"srv_os_id", os_id)
      .add(u"srv_perform_reset", u"true");
  run_action(this, command_number::server_autoreinstall, params,
             QStringLiteral("Reinstallation succesfully started!"));
}

void ServersPage::keep_one_os_choice(OsRadioGroup* chosen) {
  if (chosen->selected_index() < 0) return;
  for (OsRadioGroup* group : {stable_os_group_, testing_os_group_, unstable_os_group_})
    if (group != chosen) group->clear_selection();
}
