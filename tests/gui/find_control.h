#pragma once
// Reaching the controls of a window the way UI automation does: by their objectName. Shared by
// the GUI tests, the screenshots and the GUI benchmarks.

#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <initializer_list>
#include <memory>

// The one object of type T named `name` below `root` (at any depth). A missing control, or a
// name that two controls of that type share, ends the program at once with a message naming the
// control, its type, `root` and the caller's line: a test that goes on would only crash later on
// a null pointer, or check the wrong control. The caller's file and line come from
// __builtin_FILE and __builtin_LINE: std::source_location would do the same, but the clang that
// runs the clang-tidy checks does not offer it yet.
template <typename T>
[[nodiscard]] T* find_control(const QObject* root, const char* name,
                              const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  if (!root) qFatal("%s:%d: no object to find control \"%s\" in", file, line, name);
  const QList<T*> found = root->findChildren<T*>(QString::fromLatin1(name));
  if (found.size() != 1)
    qFatal("%s:%d: %s control \"%s\" found %d times below %s \"%s\"", file, line,
           T::staticMetaObject.className(), name, int(found.size()),
           root->metaObject()->className(), qPrintable(root->objectName()));
  return found.front();
}

template <typename T, typename Owner>
[[nodiscard]] T* find_control(const std::unique_ptr<Owner>& root, const char* name,
                              const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  return find_control<T>(root.get(), name, file, line);
}

// The controls of type T named `names` below `root`, in that order; each as find_control finds
// it.
template <typename T>
[[nodiscard]] QList<T*> find_controls(const QObject* root, std::initializer_list<const char*> names,
                                      const char* file = __builtin_FILE(),
                                      int line = __builtin_LINE()) {
  QList<T*> found;
  for (const char* name : names) found << find_control<T>(root, name, file, line);
  return found;
}
