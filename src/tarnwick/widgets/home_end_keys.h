#pragma once
// A plain Home or End pressed in a grid, handed to the grid's own idea of first and last.

#include <QObject>
#include <functional>

class QTableWidget;

// Installed as an event filter on a QTableWidget: a Home or End without modifiers calls
// `go(grid, true)` for Home and `go(grid, false)` for End, and the key goes no further.
class HomeEndKeys : public QObject {
 public:
  using Go = std::function<void(QTableWidget* grid, bool first)>;
  HomeEndKeys(QTableWidget* grid, Go go);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Go go_;
};
