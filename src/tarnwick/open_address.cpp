/*
 * Hands a non-empty address to the installed opener, or to the desktop when none is installed.
 */
#include "tarnwick/open_address.h"

#include <QDesktopServices>
#include <QUrl>
#include <utility>

namespace {

// Built at first use; empty means the desktop opens addresses.
std::function<void(const QString&)>& opener() {
  static std::function<void(const QString&)> f;
  return f;
}

}  // namespace

void open_address(const QString& address) {
  if (address.isEmpty()) return;
  if (opener()) {
    opener()(address);
    return;
  }
  QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

void set_address_opener(std::function<void(const QString&)> f) { opener() = std::move(f); }
