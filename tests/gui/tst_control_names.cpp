// The control names of the main window and the dialogs the program creates beside it. UI
// automation, screen-reader scripts and the GUI tests find every control by its objectName, so a
// control that loses its name, carries another one, is of another class or shares its name with
// a second control of the same window breaks them all.

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "tarnwick/dialogs/about_dialog.h"
#include "tarnwick/dialogs/error_dialog.h"
#include "tarnwick/dialogs/loading_dialog.h"
#include "tarnwick/main_window.h"

// Builds one real main window with the about dialog as its child, then looks up each row of a
// table of owner, name and class in its object tree. Qt Test runs initTestCase once before the
// rows and cleanupTestCase once after them, so the rows share one window and only read from it.
// For each row the search is first narrowed to the owner, and then a single object of the wanted
// name and exact class must lie beneath it. A second control with a listed name below the same
// owner therefore fails its row, while a control that stands in no row goes unnoticed.
class tst_control_names : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test finds this by its name and calls it before the first test function. If a check in it
  // fails, the test functions are not run, so no row meets a missing window.
  void initTestCase();
  void cleanupTestCase();
  // Tied to control_found_by_name by the _data suffix: Qt Test runs this first to fill the table
  // and then calls the test once for each row.
  void control_found_by_name_data();
  void control_found_by_name();

 private:
  // Declared before window_ and so destroyed after it, since members go in reverse order. The
  // folder and its contents are removed on destruction.
  QTemporaryDir home_;
  // The sole owner of the window, which is created without a parent.
  std::unique_ptr<MainWindow> window_;
};

void tst_control_names::initTestCase() {
  // A folder that could not be created gives no usable paths, so the test stops here before a
  // window is made that might write elsewhere.
  QVERIFY(home_.isValid());
  // The window prepares its user folders when created: below a folder of the test's own, with
  // the built-in endpoints.
  qputenv("TARNWICK_ENDPOINTS", QFile::encodeName(home_.filePath("no-endpoints.ini")));
  // USERPROFILE leads to the user's folder on Windows and XDG_DATA_HOME to the data folder on
  // Linux desktops, so setting both covers either platform. All the variables have to be set
  // before the window is constructed. encodeName gives the path as bytes in the encoding of local
  // file names, the form qputenv takes.
  qputenv("USERPROFILE", QFile::encodeName(home_.filePath("profile")));
  qputenv("XDG_DATA_HOME", QFile::encodeName(home_.filePath("data")));
  // The temporary folder itself, which exists already, unlike the two folder names below it that
  // are set above.
  qputenv("TEMP", QFile::encodeName(home_.path()));
  // As the program starts: the main window (with the login, loading and error dialogs and the
  // wait overlay), then the about dialog beside it.
  window_ = std::make_unique<MainWindow>();
  // With the window as its parent the dialog belongs to the window's object tree: the searches
  // from the window reach it, and it is deleted with the window, so its pointer need not be kept.
  new AboutDialog(window_.get());
}

// Destroys the window and the dialogs parented to it while the application object and the
// temporary folder still exist.
void tst_control_names::cleanupTestCase() { window_.reset(); }

// The columns are filled in the order in which they are added here, so the values streamed into a
// row in the loop at the end must keep the order owner, name, class.
void tst_control_names::control_found_by_name_data() {
  QTest::addColumn<QString>("owner");  // objectName of the window, page or dialog
  QTest::addColumn<QString>("name");
  // Compared with the name in the meta-object, so a class of the program with its own Q_OBJECT
  // stands under its own name: the server tab is a ServersPage here, not a QWidget.
  QTest::addColumn<QString>("class_name");
  // Holds plain pointers to string literals, which live as long as the program; they become
  // QString only when the rows are added.
  struct control {
    const char* owner;
    const char* name;
    const char* class_name;
  };
  // One name may stand under several owners, as btn_abort does for three dialogs, because each
  // search starts at the owner. Controls in nested tabs are listed under their page, since the
  // search goes down through all levels. A name listed under MainWindow has to be unique in the
  // whole window, dialogs included: Label1, found both on tab_sup and in LoginDialog, could not be
  // listed there.
  static const control controls[] = {
      {"MainWindow", "MainMenu1", "QMenuBar"},
      {"MainWindow", "MenuItem4", "QAction"},
      {"MainWindow", "mitem_login_data", "QAction"},
      {"MainWindow", "mi_upd", "QAction"},
      {"MainWindow", "mitem_help", "QAction"},
      {"MainWindow", "mitem_about", "QAction"},
      {"MainWindow", "PageControl1", "QTabWidget"},
      {"MainWindow", "tab_server", "ServersPage"},
      {"MainWindow", "tab_domain", "DomainsPage"},
      {"MainWindow", "tab_sup", "SupportPage"},

      {"tab_server", "GroupBox1", "QGroupBox"},
      {"tab_server", "sgrid_srv_list", "QTableWidget"},
      {"tab_server", "edit_srv_filter", "QLineEdit"},
      {"tab_server", "lbl_srv_count", "QLabel"},
      {"tab_server", "cb_srv_sort", "QComboBox"},
      {"tab_server", "lbl_srv_cancelled", "QLabel"},
      {"tab_server", "PageControl2", "QTabWidget"},
      {"tab_server", "tab_srv_details", "QScrollArea"},
      {"tab_server", "tab_srv_ipv6", "QScrollArea"},
      {"tab_server", "tab_srv_graph", "QScrollArea"},
      {"tab_server", "tab_srv_reset", "QScrollArea"},
      {"tab_server", "tab_srv_rescue", "QScrollArea"},
      {"tab_server", "tab_srv_live", "QScrollArea"},
      {"tab_server", "tab_srv_install", "QScrollArea"},
      {"tab_server", "sgrid_srv1", "ValueGrid"},
      {"tab_server", "sgrid_srv2", "ValueGrid"},
      {"tab_server", "sgrid_srv3", "ValueGrid"},
      {"tab_server", "sgrid_srv_ipv6", "ValueGrid"},
      {"tab_server", "edit_rev_entry", "QLineEdit"},
      {"tab_server", "btn_ch_rev_entry", "QPushButton"},
      {"tab_server", "btn_set_ipv6", "QPushButton"},
      {"tab_server", "cb_graph", "QComboBox"},
      {"tab_server", "Image1", "QLabel"},
      {"tab_server", "Image2", "QLabel"},
      {"tab_server", "Image3", "QLabel"},
      {"tab_server", "Image4", "QLabel"},
      {"tab_server", "sgrid_srv_live", "ValueGrid"},
      {"tab_server", "sgrid_srv_reset", "ValueGrid"},
      {"tab_server", "btn_reset", "QPushButton"},
      {"tab_server", "sgrid_srv_rescue", "ValueGrid"},
      {"tab_server", "chb_reset", "QCheckBox"},
      {"tab_server", "btn_activ_res", "QPushButton"},
      {"tab_server", "sgrid_srv_install", "ValueGrid"},
      {"tab_server", "rg_stable", "OsRadioGroup"},
      {"tab_server", "rg_testing", "OsRadioGroup"},
      {"tab_server", "rg_unstable", "OsRadioGroup"},
      {"tab_server", "btn_reinstall", "QPushButton"},

      {"tab_domain", "GroupBox2", "QGroupBox"},
      {"tab_domain", "sgrid_dom_list", "QTableWidget"},
      {"tab_domain", "edit_dom_filter", "QLineEdit"},
      {"tab_domain", "lbl_dom_count", "QLabel"},
      {"tab_domain", "splitter_dom", "QSplitter"},
      {"tab_domain", "lbl_dom_cancelled", "QLabel"},
      {"tab_domain", "lbl_dom_red_state", "QLabel"},
      {"tab_domain", "lbl_dom_dns_state", "QLabel"},
      {"tab_domain", "PageControl3", "QTabWidget"},
      {"tab_domain", "tab_dom_redirect", "QWidget"},
      {"tab_domain", "cb_dom_red", "QComboBox"},
      {"tab_domain", "btn_dom_red", "QPushButton"},
      {"tab_domain", "btn_dom_red_ch", "QPushButton"},
      {"tab_domain", "btn_dom_red_del", "QPushButton"},
      {"tab_domain", "sgrid_dom_redirect", "QTableWidget"},
      {"tab_domain", "tab_dom_dns", "QWidget"},
      {"tab_domain", "cb_dom_dname", "QComboBox"},
      {"tab_domain", "btn_dom_dns_cr", "QPushButton"},
      {"tab_domain", "btn_dom_dns_ch", "QPushButton"},
      {"tab_domain", "btn_dom_dns_del", "QPushButton"},
      {"tab_domain", "sgrid_dom_dns", "QTableWidget"},

      {"tab_sup", "Label13", "QLabel"},
      {"tab_sup", "GroupBox3", "QGroupBox"},
      {"tab_sup", "Label17", "QLabel"},
      {"tab_sup", "cb_sup_tstate", "QComboBox"},
      {"tab_sup", "sgrid_sup", "QTableWidget"},
      {"tab_sup", "GroupBox4", "QGroupBox"},
      {"tab_sup", "Label1", "QLabel"},
      {"tab_sup", "cb_sup_que", "QComboBox"},
      {"tab_sup", "Label16", "QLabel"},
      {"tab_sup", "edit_sup_sbj", "QLineEdit"},
      {"tab_sup", "memo_sup_cont", "QPlainTextEdit"},
      {"tab_sup", "btn_sup_tick", "QPushButton"},

      {"LoginDialog", "Label1", "QLabel"},
      {"LoginDialog", "edit_usrname", "QLineEdit"},
      {"LoginDialog", "Label2", "QLabel"},
      {"LoginDialog", "edit_pass", "QLineEdit"},
      {"LoginDialog", "Label3", "QLabel"},
      {"LoginDialog", "cb_apisrv", "QComboBox"},
      {"LoginDialog", "btn_login", "QPushButton"},
      {"LoginDialog", "btn_abort", "QPushButton"},
      {"LoginDialog", "GroupBox1", "QGroupBox"},
      {"LoginDialog", "StaticText1", "QLabel"},
      {"LoginDialog", "lbl_codelink", "LinkLabel"},
      {"LoginDialog", "lbl_helplink", "LinkLabel"},

      {"DnsRecordDialog", "Label12", "QLabel"},
      {"DnsRecordDialog", "GroupBox1", "QGroupBox"},
      {"DnsRecordDialog", "Label16", "QLabel"},
      {"DnsRecordDialog", "edit_dom_resv", "QLineEdit"},
      {"DnsRecordDialog", "lbl_dom_fullname", "QLabel"},
      {"DnsRecordDialog", "Label17", "QLabel"},
      {"DnsRecordDialog", "cb_type", "QComboBox"},
      {"DnsRecordDialog", "Label18", "QLabel"},
      {"DnsRecordDialog", "edit_dom_target", "QLineEdit"},
      {"DnsRecordDialog", "Label19", "QLabel"},
      {"DnsRecordDialog", "edit_dom_ttl", "QLineEdit"},
      {"DnsRecordDialog", "Label20", "QLabel"},
      {"DnsRecordDialog", "edit_dom_prio", "QLineEdit"},
      {"DnsRecordDialog", "Bevel1", "QFrame"},
      {"DnsRecordDialog", "btn_save", "QPushButton"},
      {"DnsRecordDialog", "btn_abort", "QPushButton"},

      {"RedirectRecordDialog", "Label12", "QLabel"},
      {"RedirectRecordDialog", "Label1", "QLabel"},
      {"RedirectRecordDialog", "cb_type", "QComboBox"},
      {"RedirectRecordDialog", "gb_frame", "QGroupBox"},
      {"RedirectRecordDialog", "Label2", "QLabel"},
      {"RedirectRecordDialog", "edit_subdomain", "QLineEdit"},
      {"RedirectRecordDialog", "lbl_subdomain", "QLabel"},
      {"RedirectRecordDialog", "Label3", "QLabel"},
      {"RedirectRecordDialog", "edit_addr", "QLineEdit"},
      {"RedirectRecordDialog", "Label4", "QLabel"},
      {"RedirectRecordDialog", "edit_title", "QLineEdit"},
      {"RedirectRecordDialog", "Label5", "QLabel"},
      {"RedirectRecordDialog", "edit_icon", "QLineEdit"},
      {"RedirectRecordDialog", "Label6", "QLabel"},
      {"RedirectRecordDialog", "edit_desc", "QLineEdit"},
      {"RedirectRecordDialog", "Label7", "QLabel"},
      {"RedirectRecordDialog", "edit_author", "QLineEdit"},
      {"RedirectRecordDialog", "Label8", "QLabel"},
      {"RedirectRecordDialog", "edit_keyword", "QLineEdit"},
      {"RedirectRecordDialog", "Label9", "QLabel"},
      {"RedirectRecordDialog", "edit_robots", "QLineEdit"},
      {"RedirectRecordDialog", "gb_headr", "QGroupBox"},
      {"RedirectRecordDialog", "Label10", "QLabel"},
      {"RedirectRecordDialog", "edit_headr_sub", "QLineEdit"},
      {"RedirectRecordDialog", "lbl_headr_sub", "QLabel"},
      {"RedirectRecordDialog", "Label11", "QLabel"},
      {"RedirectRecordDialog", "edit_headr_addr", "QLineEdit"},
      {"RedirectRecordDialog", "Label13", "QLabel"},
      {"RedirectRecordDialog", "cb_headr_code", "QComboBox"},
      {"RedirectRecordDialog", "Bevel1", "QFrame"},
      {"RedirectRecordDialog", "btn_save", "QPushButton"},
      {"RedirectRecordDialog", "btn_abort", "QPushButton"},

      {"ErrorDialog", "StaticText1", "QLabel"},
      {"ErrorDialog", "Label1", "LinkLabel"},
      {"ErrorDialog", "Label2", "LinkLabel"},
      {"ErrorDialog", "Bevel1", "QFrame"},
      {"ErrorDialog", "btn_ok", "QPushButton"},

      {"LoadingDialog", "Panel1", "QFrame"},
      {"LoadingDialog", "Label1", "QLabel"},
      {"LoadingDialog", "ProgressBar1", "QProgressBar"},
      {"LoadingDialog", "btn_cancel", "QPushButton"},

      {"AboutDialog", "Panel1", "QFrame"},
      {"AboutDialog", "StaticText1", "QLabel"},
      {"AboutDialog", "Label1", "LinkLabel"},

      {"WaitOverlay", "pb", "QWidget"},
      {"WaitOverlay", "Timer1", "QTimer"},
  };
  // addRow formats the row's tag like printf: the first row is called "MainWindow MainMenu1",
  // which names the control in a failure and can be given on the command line to run that row
  // alone.
  for (const control& c : controls)
    QTest::addRow("%s %s", c.owner, c.name)
        << QString::fromLatin1(c.owner) << QString::fromLatin1(c.name)
        << QString::fromLatin1(c.class_name);
}

// Makes two searches, for the owner and then for the control. Each failure text gives the number
// found: 0 means a lost name, 2 or more a shared one.
void tst_control_names::control_found_by_name() {
  QFETCH(QString, owner);
  QFETCH(QString, name);
  QFETCH(QString, class_name);
  // Rows of the window itself start from it directly, because findChildren never returns the
  // object it is called on.
  QObject* root = window_.get();
  if (owner != window_->objectName()) {
    // Searches all levels, so a dialog parented to a page is found like one parented to the
    // window. Asking for QWidget leaves out actions, layouts and other objects that can own no
    // controls.
    const QList<QWidget*> owners = window_->findChildren<QWidget*>(owner);
    // A failed QVERIFY2 leaves the function, so front() is reached only with exactly one owner in
    // the list.
    QVERIFY2(owners.size() == 1, qPrintable(owner + " found " + QString::number(owners.size()) +
                                            " times in the main window"));
    root = owners.front();
  }
  // Exactly one object of that name below its window, page or dialog, whatever its class, so
  // that a lookup by name cannot pick another control.
  const QList<QObject*> found = root->findChildren<QObject*>(name);
  QVERIFY2(found.size() == 1,
           qPrintable(name + " found " + QString::number(found.size()) + " times"));
  // Compares the exact class: a subclass with its own Q_OBJECT in place of the listed class fails
  // here, where a check with inherits() would let it pass.
  QCOMPARE(QString::fromLatin1(found.front()->metaObject()->className()), class_name);
}

// Creates the QApplication that widgets need, then runs the test object. The .moc included below
// it supplies the meta-object code of a Q_OBJECT class defined in a .cpp.
QTEST_MAIN(tst_control_names)
#include "tst_control_names.moc"
