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
#include <optional>
#include <vector>

#include "tarnwick/pages/server_records.h"
#include "tarnwick/tool/step_queue.h"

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
  explicit ServersPage(QWidget* parent = nullptr);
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
  [[nodiscard]] bool has_entries() const { return !srv_entries.empty(); }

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

  std::vector<ServerContract> srv_entries;  // row i of the list is entry i
  ServerDetails cur_srv_data;
  Ipv6Data cur_ipv6_data;
  ResetData cur_reset_data;
  RescueData cur_rescue_data;
  ServerStatus cur_srv_status;
  std::vector<OsImage> os_stable;
  std::vector<OsImage> os_testing;
  std::vector<OsImage> os_unstable;

  QGroupBox* GroupBox1;          // "Server list"
  QTableWidget* sgrid_srv_list;  // one row per contract
  QTabWidget* PageControl2;
  QWidget* tab_srv_details;
  QWidget* tab_srv_ipv6;
  QWidget* tab_srv_graph;
  QWidget* tab_srv_reset;
  QWidget* tab_srv_rescue;
  QWidget* tab_srv_live;
  QWidget* tab_srv_install;
  ValueGrid* sgrid_srv1;  // configuration data
  ValueGrid* sgrid_srv2;  // software data
  ValueGrid* sgrid_srv3;  // hardware data
  ValueGrid* sgrid_srv_ipv6;
  QLineEdit* edit_rev_entry;
  QPushButton* btn_ch_rev_entry;  // "change"
  QPushButton* btn_set_ipv6;      // "create"
  QComboBox* cb_graph;
  QLabel* Image1;  // day, or all four types one under the other with Image2 to Image4
  QLabel* Image2;  // week
  QLabel* Image3;  // month
  QLabel* Image4;  // year
  ValueGrid* sgrid_srv_live;
  ValueGrid* sgrid_srv_reset;
  QPushButton* btn_reset;
  ValueGrid* sgrid_srv_rescue;
  QCheckBox* chb_reset;
  QPushButton* btn_activ_res;
  ValueGrid* sgrid_srv_install;
  OsRadioGroup* rg_stable;
  OsRadioGroup* rg_testing;
  OsRadioGroup* rg_unstable;
  QPushButton* btn_reinstall;

 signals:
  // A selected server has been loaded and written into the pages.
  void server_shown();

 private:
  void build_details_page();
  void build_ipv6_page();
  void build_graph_page();
  void build_reset_page();
  void build_rescue_page();
  void build_live_page();
  void build_install_page();

  // Takes the list's selected row; a row other than the one selected before loads that server.
  void pass_list_selection();
  void load_selected_server();
  // Empties what was loaded about the selected server, its graph files included.
  void forget_server_details();
  // Writes srv_entries into the list.
  void fill_server_list();
  // Shows the graph type chosen in cb_graph from the graph files.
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

  // Starts the load of the selected row once the selecting event is over; selections in one
  // event come together into one load.
  QTimer* load_timer_;
  std::optional<int> selected_row_;
  std::optional<QString> selected_server_id_;
  // Whether the details of the selected server have been read by its load.
  bool server_loaded_ = false;
};
