// The per-user folder below the profile folder, the accounts kept there, and the move of older
// versions' data.

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "tarnwick/tool/argument_string.h"
#include "tarnwick/user_folders.h"

namespace {

// Makes the missing parent folders and replaces a file that is already there. A failing QVERIFY
// marks the test as failed but returns only from this helper, and the caller goes on.
void write_file(const QString& path, const QByteArray& content) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(content);
}

// "<missing>" keeps a file that cannot be opened apart from an empty one, which gives an empty
// array. A folder at the path cannot be opened either and also counts as missing.
QByteArray read_file(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky. A
// failed stat gives 0, which matches none of the modes expected here. stat() follows links, so for
// a link this is the mode of its target.
unsigned mode_of(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// What lies in the profile folder before the run. Paths are relative to it.
using file_list = QList<QPair<QString, QByteArray>>;

}  // namespace

// Each run builds a profile in a temporary folder of its own and points USERPROFILE at it before
// prepare_user_folders(). The variable outlasts the folder, so no case may rely on the value left
// by the one before.
class tst_user_folders : public QObject {
  Q_OBJECT

 private slots:
  void migration_data();
  void migration();
  void fresh_profile_gets_private_folders();
  void loose_modes_are_tightened();
  void accounts_data();
  void accounts();
};

// The two older places follow different rules. Settings in zub replace those in the new folder,
// while settings in Quellar/Tarnwick are moved only if the new folder has none.
void tst_user_folders::migration_data() {
  QTest::addColumn<file_list>("before");
  QTest::addColumn<QStringList>("folders_before");
  QTest::addColumn<QByteArray>("settings_after");  // "<missing>" when it is no file
  QTest::addColumn<QStringList>("present_after");
  QTest::addColumn<QStringList>("gone_after");

  // The two contents differ in the name, so comparing the file afterwards tells which one was
  // kept.
  const QByteArray legacy = "[login]\r\nname=old\r\nserv=Sandbox\r\n";
  const QByteArray current = "[login]\r\nname=new\r\n";

  const QString settings = QStringLiteral(".config/tarnwick/config.ini");
  QTest::newRow("only the legacy folder: moved, legacy folder removed")
      << file_list{{"zub/config.ini", legacy}} << QStringList{"zub/temp"} << legacy << QStringList{}
      << QStringList{"zub"};
  // One further file is enough to keep the legacy folder, but its settings file and its temporary
  // folder go all the same.
  QTest::newRow("further file in the legacy folder: settings moved, folder kept")
      << file_list{{"zub/config.ini", legacy}, {"zub/notes.txt", "x"}} << QStringList{"zub/temp"}
      << legacy << QStringList{"zub/notes.txt"} << QStringList{"zub/config.ini", "zub/temp"};
  QTest::newRow("both settings files: the legacy one wins")
      << file_list{{"zub/config.ini", legacy}, {settings, current}} << QStringList{} << legacy
      << QStringList{} << QStringList{"zub"};
  // The temporary folder is deleted with its contents. Files in it do not count as further files
  // that would keep the legacy folder.
  QTest::newRow("files in the legacy temporary folder go with the legacy folder")
      << file_list{{"zub/config.ini", legacy}, {"zub/temp/tmp_graph_day.png", "png"}}
      << QStringList{} << legacy << QStringList{} << QStringList{"zub"};
  // The empty array means an empty settings file and not a missing one: the file is made even when
  // there is nothing to take over.
  QTest::newRow("legacy folder without settings: nothing copied, other files kept")
      << file_list{{"zub/readme.txt", "x"}} << QStringList{"zub/temp"} << QByteArray()
      << QStringList{"zub/readme.txt"} << QStringList{"zub/temp"};
  QTest::newRow("current settings kept without a legacy folder")
      << file_list{{settings, current}} << QStringList{} << current << QStringList{}
      << QStringList{};
  // The copy cannot be made (a folder stands where the settings file belongs): the old
  // settings stay where they are instead of being deleted.
  QTest::newRow("failed copy keeps the legacy settings")
      << file_list{{"zub/config.ini", legacy}} << QStringList{settings} << QByteArray("<missing>")
      << QStringList{"zub/config.ini"} << QStringList{};
  // The accounts move along with the settings, but temporary files are dropped and no temp folder
  // may appear beside the new settings. The parent folder Quellar must go as well, once it is
  // empty.
  QTest::newRow("old per-user folder: moved over with its other files, then removed")
      << file_list{{"Quellar/Tarnwick/config.ini", current},
                   {"Quellar/Tarnwick/accounts/agency.ini", legacy},
                   {"Quellar/Tarnwick/temp/tmp_graph_day.png", "png"}}
      << QStringList{} << current << QStringList{".config/tarnwick/accounts/agency.ini"}
      << QStringList{"Quellar", ".config/tarnwick/temp"};
  // The tag has no colon after "folder", which migration() relies on to expect no note for this
  // row.
  QTest::newRow("old per-user folder beside settings in the new one: left alone")
      << file_list{{"Quellar/Tarnwick/config.ini", legacy}, {settings, current}} << QStringList{}
      << current << QStringList{"Quellar/Tarnwick/config.ini"} << QStringList{};
}

void tst_user_folders::migration() {
  QFETCH(file_list, before);
  QFETCH(QStringList, folders_before);
  QFETCH(QByteArray, settings_after);
  QFETCH(QStringList, present_after);
  QFETCH(QStringList, gone_after);

  QTemporaryDir profile;
  QVERIFY(profile.isValid());
  const QDir root(profile.path());
  for (const auto& [path, content] : before) write_file(root.filePath(path), content);
  for (const QString& folder : folders_before) QVERIFY(root.mkpath(folder));
  // Set before the call below, which finds its folders through this variable.
  qputenv("USERPROFILE", QFile::encodeName(profile.path()));

  prepare_user_folders();

  QCOMPARE(config_path(), root.filePath(".config/tarnwick/config.ini"));
  QVERIFY(temp_path().endsWith(u'/'));
  QVERIFY(QFileInfo(temp_path()).isDir());
  QCOMPARE(mode_of(temp_path()), 0700u);
  // The move is told once.
  const QString note = take_folder_move_note();
  // Both sides are true or false: a note is expected exactly when the row's tag starts with "old
  // per-user folder:", colon included. The tags are therefore part of the test, and renaming one
  // can change what is expected.
  QCOMPARE(note.startsWith(QStringLiteral("Settings moved from ")),
           QString(QTest::currentDataTag()).startsWith(QStringLiteral("old per-user folder:")));
  // Taking the note also clears it, so it cannot turn up again in the next row, which runs in the
  // same process.
  QVERIFY(take_folder_move_note().isEmpty());
  // In the row with the failed copy a folder stands at this path, so the result is "<missing>".
  QCOMPARE(read_file(config_path()), settings_after);
  // The settings file is the user's alone, whether made, moved or found here.
  if (QFileInfo(config_path()).isFile()) QCOMPARE(mode_of(config_path()), 0600u);
  // exists() accepts files and folders alike, so the lists may name both.
  for (const QString& path : present_after) QVERIFY2(root.exists(path), qPrintable(path));
  for (const QString& path : gone_after) QVERIFY2(!root.exists(path), qPrintable(path));
}

void tst_user_folders::fresh_profile_gets_private_folders() {
  QTemporaryDir profile;
  QVERIFY(profile.isValid());
  qputenv("USERPROFILE", QFile::encodeName(profile.path()));
  const QDir root(profile.path());

  prepare_user_folders();

  QCOMPARE(mode_of(root.filePath(".config/tarnwick")), 0700u);
  QCOMPARE(mode_of(config_path()), 0600u);
  QVERIFY(!root.exists("Quellar"));
  // Equal to an empty array and not to "<missing>", so the file was made and has no content.
  QCOMPARE(read_file(config_path()), QByteArray());
  QCOMPARE(settings_arguments().text(), "'config_file'=>'" + config_path() + "';");

  // Running again (every showing of the login dialog does) keeps what is there.
  write_file(config_path(), "[login]\r\nname=a\r\n");
  // The second run meets a filled settings file and must not replace it with the empty one of a
  // new profile.
  prepare_user_folders();
  QCOMPARE(read_file(config_path()), QByteArray("[login]\r\nname=a\r\n"));
}

// Folders and settings found readable by others are made private at start; a link standing for
// the settings file is not followed.
void tst_user_folders::loose_modes_are_tightened() {
  QTemporaryDir profile;
  QVERIFY(profile.isValid());
  qputenv("USERPROFILE", QFile::encodeName(profile.path()));
  const QDir root(profile.path());
  write_file(root.filePath(".config/tarnwick/config.ini"), "[login]\r\nname=a\r\n");
  // The mode of a new file depends on the umask of the run, so the loose modes are set explicitly;
  // chmod() ignores the umask.
  const auto set_mode = [&](const char* path, mode_t mode) {
    QCOMPARE(::chmod(QFile::encodeName(root.filePath(path)).constData(), mode), 0);
  };
  set_mode(".config/tarnwick", 0755);
  set_mode(".config/tarnwick/config.ini", 0644);

  prepare_user_folders();

  QCOMPARE(mode_of(root.filePath(".config/tarnwick")), 0700u);
  QCOMPARE(mode_of(config_path()), 0600u);
  QCOMPARE(read_file(config_path()), QByteArray("[login]\r\nname=a\r\n"));

  // A link in the settings file's place: the file it points to keeps its mode.
  write_file(root.filePath("elsewhere.ini"), "x");
  set_mode("elsewhere.ini", 0644);
  // QFile::link() does not replace an existing file, so the name has to be free first.
  QVERIFY(QFile::remove(config_path()));
  QVERIFY(QFile::link(root.filePath("elsewhere.ini"), config_path()));
  prepare_user_folders();
  // A plain chmod() on the settings path would follow the link and turn this mode into 0600.
  QCOMPARE(mode_of(root.filePath("elsewhere.ini")), 0644u);
}

void tst_user_folders::accounts_data() {
  QTest::addColumn<file_list>("before");
  QTest::addColumn<QString>("chosen");  // by --account; empty: none
  QTest::addColumn<QString>("current");
  QTest::addColumn<QStringList>("offered");  // the labels of the stored logins
  QTest::addColumn<QString>("new_login");    // "NAME on SERVER" of a login typed as a new account
  QTest::addColumn<QString>("new_login_account");

  const QByteArray demo = "[login]\r\nname=demo\r\npass=x\r\nserv=Sandbox\r\n";
  const QByteArray agency = "[login]\r\nname=agency\r\npass=x\r\nserv=Livesystem\r\n";
  const QString base = QStringLiteral(".config/tarnwick/");
  QTest::newRow("fresh profile: default gets the first login")
      << file_list{} << QString() << "default" << QStringList{} << "demo on Sandbox"
      << "default";
  QTest::newRow("two accounts, the remembered one is current")
      << file_list{{base + "config.ini", demo},
                   {base + "accounts/agency.ini", agency},
                   {base + "tarnwick.ini", "[accounts]\ncurrent=agency\n"}}
      << QString() << "agency" << QStringList{"demo on Sandbox", "agency on Livesystem"}
      << "agency on Livesystem"
      << "agency";
  // No stored login matches other@example and "default" is taken by demo, so a name is made from
  // the login. The @ becomes an underscore, which gives other_example.
  QTest::newRow("--account wins over the remembered account")
      << file_list{{base + "config.ini", demo},
                   {base + "accounts/agency.ini", agency},
                   {base + "tarnwick.ini", "[accounts]\ncurrent=agency\n"}}
      << "default"
      << "default" << QStringList{"demo on Sandbox", "agency on Livesystem"}
      << "other@example on Sandbox"
      << "other_example";
  // As a file name, ../x would lead out of the accounts folder.
  QTest::newRow("a remembered name that cannot be used gives default")
      << file_list{{base + "tarnwick.ini", "[accounts]\ncurrent=../x\n"}} << QString() << "default"
      << QStringList{} << "demo on Sandbox"
      << "default";
  // "reseller" has no file yet, so it is not offered as a login, but as the chosen account without
  // a login it receives the new one.
  QTest::newRow("a new account named by --account takes the new login")
      << file_list{{base + "config.ini", demo}} << "reseller"
      << "reseller" << QStringList{"demo on Sandbox"} << "empty on Sandbox"
      << "reseller";
  // accounts/empty.ini holds no login and is therefore not offered, yet its name is taken. The
  // made name "empty" so becomes "empty-2" and the file is not overwritten.
  QTest::newRow("a made name that is taken gets a number")
      << file_list{{base + "config.ini", demo}, {base + "accounts/empty.ini", "[x]\n"}} << QString()
      << "default" << QStringList{"demo on Sandbox"} << "empty on Sandbox"
      << "empty-2";
}

void tst_user_folders::accounts() {
  QFETCH(file_list, before);
  QFETCH(QString, chosen);
  QFETCH(QString, current);
  QFETCH(QStringList, offered);
  QFETCH(QString, new_login);
  QFETCH(QString, new_login_account);

  QTemporaryDir profile;
  QVERIFY(profile.isValid());
  const QDir root(profile.path());
  for (const auto& [path, content] : before) write_file(root.filePath(path), content);
  qputenv("USERPROFILE", QFile::encodeName(profile.path()));
  // Called in each row, also with an empty name, because the choice would otherwise last into the
  // next row: the one after "reseller" expects "default" again.
  QVERIFY(choose_account(chosen));
  // A refused name must leave the earlier choice as it was, which the check of current_account()
  // below confirms.
  QVERIFY(!choose_account(QStringLiteral("a/b")));

  prepare_user_folders();
  QCOMPARE(current_account(), current);
  QCOMPARE(config_path(), account_config_path(current));
  // Holds for an account without a file as well: "reseller" has none before this run.
  QVERIFY(QFileInfo(config_path()).isFile());
  QStringList labels;
  for (const stored_account& a : stored_logins()) labels << a.label();
  QCOMPARE(labels, offered);
  // "demo on Sandbox" splits into the name at 0 and the server at 1. account_for_login() takes the
  // server first.
  const QStringList login = new_login.split(QStringLiteral(" on "));
  QCOMPARE(account_for_login(login[1], login[0]), new_login_account);

  // Remembered for the next start.
  remember_current_account();
  QVERIFY(read_file(root.filePath(".config/tarnwick/tarnwick.ini"))
              .contains("current=" + current.toUtf8()));
}

QTEST_MAIN(tst_user_folders)
#include "tst_user_folders.moc"
