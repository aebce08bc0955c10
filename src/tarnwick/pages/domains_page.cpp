#include "tarnwick/pages/domains_page.h"

DomainsPage::DomainsPage(QWidget* parent) : QWidget(parent) {}

void DomainsPage::clear() {}

void DomainsPage::load_list() {}

bool DomainsPage::has_entries() const { return false; }
