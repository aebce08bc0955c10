#pragma once
// Reaching the controls of a window the way UI automation does: by their objectName. Shared by
// the GUI tests, the screenshots and the GUI benchmarks.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <initializer_list>
#include <memory>
#include <source_location>

// The one object of type T named `name` below `root` (at any depth). A missing control, or a
// name that two controls of that type share, ends the program at once with a message naming the
// control, its type, `root` and the caller's line: a test that goes on would only crash later on
// a null pointer, or check the wrong control.
template <typename T>
[[nodiscard]] T* find_control(const QObject* root, const char* name,
                              std::source_location where = std::source_location::current()) {
  if (!root)
    qFatal("%s:%u: no object to find control \"%s\" in", where.file_name(), where.line(), name);
  const QList<T*> found = root->findChildren<T*>(QString::fromLatin1(name));
  if (found.size() != 1)
    qFatal("%s:%u: %s control \"%s\" found %d times below %s \"%s\"", where.file_name(),
           where.line(), T::staticMetaObject.className(), name, int(found.size()),
           root->metaObject()->className(), qPrintable(root->objectName()));
  return found.front();
}

template <typename T, typename Owner>
[[nodiscard]] T* find_control(const std::unique_ptr<Owner>& root, const char* name,
                              std::source_location where = std::source_location::current()) {
  return find_control<T>(root.get(), name, where);
}

// The controls of type T named `names` below `root`, in that order; each as find_control finds
// it.
template <typename T>
[[nodiscard]] QList<T*> find_controls(
    const QObject* root, std::initializer_list<const char*> names,
    std::source_location where = std::source_location::current()) {
  QList<T*> found;
  for (const char* name : names) found << find_control<T>(root, name, where);
  return found;
}
