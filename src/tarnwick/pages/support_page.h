#pragma once
// The "Support" tab: the customer's tickets and the form for a new one.

#include <QWidget>

class SupportPage : public QWidget {
  Q_OBJECT

 public:
  explicit SupportPage(QWidget* parent = nullptr);

  // Empties the ticket list, the queues and the new-ticket form.
  void clear();
  // Reads the tickets (without a state filter) and the queues.
  void load_tickets();
};
