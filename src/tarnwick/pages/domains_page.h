#pragma once
// The "Domain Contracts" tab: the customer's domain orders and their DNS and redirect records.

#include <QWidget>

class DomainsPage : public QWidget {
  Q_OBJECT

 public:
  explicit DomainsPage(QWidget* parent = nullptr);

  // Empties everything the tab shows and forgets the selected domain order.
  void clear();
  // Reads the domain orders into the list (silently: a failure leaves it empty).
  void load_list();
  // Whether the list holds at least one domain order.
  [[nodiscard]] bool has_entries() const;
};
