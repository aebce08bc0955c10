/*
 * Hands unmodified Home and End presses to a callback and consumes them, while other events go on
 * to the grid, which owns the filter as its QObject parent.
 */
#include "tarnwick/widgets/home_end_keys.h"

#include <QKeyEvent>
#include <QTableWidget>
#include <utility>

HomeEndKeys::HomeEndKeys(QTableWidget* grid, Go go) : QObject(grid), go_(std::move(go)) {}

bool HomeEndKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->modifiers() != Qt::NoModifier ||
      (key->key() != Qt::Key_Home && key->key() != Qt::Key_End))
    return false;
  go_(static_cast<QTableWidget*>(watched), key->key() == Qt::Key_Home);
  return true;
}
