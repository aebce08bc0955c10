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

// Runs one action with the main window busy; once the window is usable again, shows `success`
// (an error has been shown in the error dialog meanwhile), or loads the server anew when the
// action may have been made without its answer.
void run_action(ServersPage* page, ToolStep action, const QString& success) {
  QWidget* window = page->window();
  std::vector<ToolStep> steps;
  steps.push_back(std::move(action));
  run_busy_steps(page->run_context(),
                 {.window = window,
                  .done =
                      [page, window, success](const StepOutcome& outcome) {
                        if (outcome.change_unconfirmed) return page->load_server_details();
                        if (outcome.completed()) tell(window, success);
                      }},
                 std::move(steps));
}

}  // namespace

void ServersPage::create_ipv6_address() {
  if (!selected_server_id_) return;
  run_busy_steps(
      context_,
      {.window = window(),
       .done =
           [this](const StepOutcome& outcome) {
             if (outcome.change_unconfirmed) return load_server_details();
             if (!outcome.completed()) return;
             change_reverse_button_->show();
             create_ipv6_button_->hide();
             ipv6_grid_->set_row(0, QStringLiteral("IPv6 address:"), service_.ipv6().address);
             ipv6_grid_->set_row(1, QStringLiteral("IPv6 gateway:"), service_.ipv6().gateway);
             ipv6_grid_->set_row(2, QStringLiteral("Reverse entry:"),
                                 service_.ipv6().reverse_entry);
             reverse_entry_edit_->setText(service_.ipv6().reverse_entry);
             ipv6_grid_->fit();
           }},
      service_.create_ipv6_address(*selected_server_id_));
}

void ServersPage::change_reverse_entry() {
  if (!selected_server_id_) return;
  const QString entry = reverse_entry_edit_->text();
  const ArgumentString params =
      service_.reverse_entry_change(*selected_server_id_, entry, QStringLiteral("Reverse entry"));
  if (params.refused()) {
    QMessageBox::warning(window(), QStringLiteral("Error"), params.refused_message());
    return;
  }
  run_busy_steps(context_,
                 {.window = window(),
                  .done =
                      [this](const StepOutcome& outcome) {
                        if (outcome.change_unconfirmed) return load_server_details();
                        if (outcome.completed())
                          tell(window(), QStringLiteral("Reverse entry successfully changed!"));
                      }},
                 // A refused change puts the stored entry back into the box.
                 {service_.change_reverse_entry(
                     params, entry,
                     [this, entry] {
                       ipv6_grid_->set_row(2, QStringLiteral("Reverse entry:"), entry);
                       ipv6_grid_->fit();
                     },
                     [this] { reverse_entry_edit_->setText(service_.ipv6().reverse_entry); })});
}

void ServersPage::reset_server() {
  if (!selected_server_id_) return;
  // A hard reset cuts the power: the question names the server it is about.
  if (!confirmed(window(), QStringLiteral("Really reset %1 (%2) now?")
                               .arg(service_.details().server_name, service_.details().main_ip)))
    return;
  run_action(this, ServerService::hard_reset(*selected_server_id_),
             QStringLiteral("Server successfully reset!"));
}

void ServersPage::activate_rescue_system() {
  if (!selected_server_id_) return;
  service_.set_rescue_reset(rescue_reset_check_->isChecked());
  run_action(this, service_.activate_rescue_system(*selected_server_id_),
             QStringLiteral("Rescue mode successfully activated!"));
}

void ServersPage::reinstall_server() {
  if (!selected_server_id_) return;
  // Where more than one group holds a selection (the current OS preselected in two of them), the
  // later group wins: unstable over testing over stable.
  QString os_id = QStringLiteral("-1");
  QString os_name;
  const std::array<std::pair<const OsRadioGroup*, const std::vector<OsImage>*>, 3> groups = {{
      {stable_os_group_, &service_.stable_images()},
      {testing_os_group_, &service_.testing_images()},
      {unstable_os_group_, &service_.unstable_images()},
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
                     .arg(service_.details().server_name, service_.details().main_ip, os_name)))
    return;
  run_action(this, ServerService::reinstall(*selected_server_id_, os_id),
             QStringLiteral("Reinstallation succesfully started!"));
}

void ServersPage::keep_one_os_choice(OsRadioGroup* chosen) {
  if (chosen->selected_index() < 0) return;
  for (OsRadioGroup* group : {stable_os_group_, testing_os_group_, unstable_os_group_})
    if (group != chosen) group->clear_selection();
}
