#pragma once
// The "Server contracts" tab: the customer's server contracts on the left, everything about the
// selected server on seven pages on the right (data, IPv6 address, traffic graph, hard reset,
// rescue system, live monitoring, re-installation), and the actions on the server.
//
// Every load and action is a table of steps run on the tool session while a BusyGuard holds the
// main window busy, so nothing else can start meanwhile. Selecting a row (mouse or arrow keys)
// loads that server with the loading dialog showing its steps; selecting the row already
// selected loads nothing. The implementation is split by subject: servers_page.cpp (the controls,
// the list and the selection), server_details.cpp (loading and showing a server),
// server_actions.cpp (IPv6, reset, rescue system, re-installation).

#include <QString>
#include <QWidget>
#include <array>
#include <map>
#include <optional>
#include <vector>

#include "tarnwick/model/server_records.h"
#include "tarnwick/pages/busy_steps.h"
#include "tarnwick/services/server_service.h"
#include "tarnwick/tool/step_queue.h"

class ContractFilter;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTimer;
class OsRadioGroup;
class ValueGrid;

class ServersPage : public QWidget {
  Q_OBJECT

 public:
  // Its loads and actions run with `context` (the main window's), which outlives the page.
  explicit ServersPage(const RunContext& context, QWidget* parent = nullptr);
  // What its loads and actions run with.
  [[nodiscard]] const RunContext& run_context() const { return context_; }
  ~ServersPage() override;

  // Forgets the server list and the selected server and shows every page with its labels and
  // empty values ("create" shown, "change" hidden, graph type "all", no pictures).
  void clear();
  // The step that reads the server contracts into the list (silently: a failure leaves it
  // empty), for a load of several pages.
  [[nodiscard]] ToolStep list_step();
  // Reads the server contracts into the list on its own; returns at once.
  void load_list();
  // Whether the list holds at least one server contract.
  [[nodiscard]] bool has_entries() const { return !service_.contracts().empty(); }

  // Loads everything about the selected server (details, IPv6 reverse entry, the four
  // traffic graphs, reverse entry of the main address, live status, OS images), reporting each
  // step in the loading dialog, then writes it into the pages and emits server_shown. Returns
  // at once. Every page starts empty; a step that fails leaves its values empty and the load
  // goes on; a tool that cannot be run ends the load, and a failure that every later run would
  // repeat (no connection, refused login) ends it with all pages empty. Cancel in the loading
  // dialog ends it after the running request.
  void load_server_details();
  // Writes what was loaded into all seven pages.
  void show_server_details();

  // Where the traffic graph of each type is kept (in the temporary folder).
  static const std::array<QString, 4> graph_files;

  // The server id of the list row selected last; none before a row is selected.
  [[nodiscard]] const std::optional<QString>& selected_server_id() const {
    return selected_server_id_;
  }

  // Moves the keyboard focus to the server list.
  void focus_list();
  // Moves the keyboard focus to the filter above the list (Ctrl+F).
  void focus_filter();

  // Selects the entry of `server_id` and loads it, as a click on its row does; false (nothing
  // selected) when the list holds no such server. `page` is the server page then shown.
  bool select_server(const QString& server_id, int page = 0);
  // The index of the server page shown.
  [[nodiscard]] int current_page() const;

  // How the list is sorted; the choice is kept in the settings file (window, server_sort).
  enum class SortKey { order_number, name, status };
  void sort_list(SortKey key);

  // What was loaded: the server contracts (row i of the list is entry i) and, about the selected
  // server, what its load and the actions since have read; empty before a server is loaded.
  [[nodiscard]] const std::vector<ServerContract>& server_contracts() const {
    return service_.contracts();
  }
  [[nodiscard]] const ServerDetails& server_details() const { return service_.details(); }
  [[nodiscard]] const Ipv6Data& ipv6_data() const { return service_.ipv6(); }
  [[nodiscard]] const ResetData& reset_data() const { return service_.reset(); }
  [[nodiscard]] const RescueData& rescue_data() const { return service_.rescue(); }
  [[nodiscard]] const ServerStatus& server_status() const { return service_.status(); }

 signals:
  // A selected server has been loaded and written into the pages.
  void server_shown();

 private:
  const RunContext& context_;
  void build_details_page();
  void build_ipv6_page();
  void build_graph_page();
  void build_reset_page();
  void build_rescue_page();
  void build_live_page();
  void build_install_page();

  // Takes the list's selected row; a row other than the one selected before loads that server.
  void pass_list_selection();
  // Selects the list row of `server_id` without loading it (none when it is not listed).
  void select_row_quietly(const std::optional<QString>& server_id);
  // The list's context menu: copy the server id, name or main IP address of the row.
  void show_list_menu(const QPoint& at);
  // What a load puts back when it is cancelled: the server that was shown, as it was.
  struct ShownServer;
  [[nodiscard]] ShownServer keep_shown_server() const;
  void put_back(const ShownServer& shown);
  void load_selected_server();
  // Empties what was loaded about the selected server, its graph files included.
  void forget_server_details();
  // Writes server_contracts_ into the list.
  void fill_server_list();
  // Hands the filter what it searches in each row (and the IPv6 addresses learnt so far).
  void update_filter();
  // Keeps the IPv6 address of the server just loaded for the filter.
  void learn_ipv6_address();
  // Shows the graph type chosen in graph_type_box_ from the graph files.
  void show_graph_type();
  // The actions on a server can act only once its details have been read.
  void enable_server_actions();

  void create_ipv6_address();
  void change_reverse_entry();
  void reset_server();
  void activate_rescue_system();
  void reinstall_server();
  // After a click on `chosen`, the other two OS groups lose their selection.
  void keep_one_os_choice(OsRadioGroup* chosen);

  // Reads the contracts and the selected server and runs the actions; keeps what it read.
  ServerService service_;
  // The IPv6 address of each server loaded since the list was read (the list answer carries
  // none), by server id: the filter finds a server by it too.
  std::map<QString, QString> known_ipv6_;

  // The controls. Each carries its control name as objectName (GroupBox1, sgrid_srv_list,
  // btn_reset, Image1, ...): tests and UI automation find it by that name.
  QGroupBox* server_list_box_;      // "Server list"
  ContractFilter* list_filter_;     // edit_srv_filter, lbl_srv_count
  QComboBox* sort_box_;             // cb_srv_sort
  QTableWidget* server_list_grid_;  // one row per contract
  QLabel* cancelled_label_;         // lbl_srv_cancelled: "Loading was cancelled."
  QTabWidget* details_tabs_;
  QWidget* details_page_;
  QWidget* ipv6_page_;
  QWidget* graph_page_;
  QWidget* reset_page_;
  QWidget* rescue_page_;
  QWidget* live_page_;
  QWidget* install_page_;
  ValueGrid* configuration_grid_;
  ValueGrid* software_grid_;
  ValueGrid* hardware_grid_;
  ValueGrid* ipv6_grid_;
  QLineEdit* reverse_entry_edit_;
  QPushButton* change_reverse_button_;  // "change"
  QPushButton* create_ipv6_button_;     // "create"
  QComboBox* graph_type_box_;
  // The day graph, or all four types one under the other with the week, month and year graphs.
  QLabel* day_graph_image_;
  QLabel* week_graph_image_;
  QLabel* month_graph_image_;
  QLabel* year_graph_image_;
  ValueGrid* live_status_grid_;
  ValueGrid* reset_grid_;
  QPushButton* reset_button_;
  ValueGrid* rescue_grid_;
  QCheckBox* rescue_reset_check_;
  QPushButton* activate_rescue_button_;
  ValueGrid* install_grid_;
  OsRadioGroup* stable_os_group_;
  OsRadioGroup* testing_os_group_;
  OsRadioGroup* unstable_os_group_;
  QPushButton* reinstall_button_;

  // Starts the load of the selected row once the selecting event is over; selections in one
  // event come together into one load.
  QTimer* load_timer_;
  std::optional<int> selected_row_;
  std::optional<QString> selected_server_id_;
  // The server whose values the pages show (or are loading); kept apart from the selection,
  // which a click changes before its load begins.
  std::optional<QString> shown_server_id_;
};
