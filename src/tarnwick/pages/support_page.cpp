#include "tarnwick/pages/support_page.h"

SupportPage::SupportPage(QWidget* parent) : QWidget(parent) {}

void SupportPage::clear() {}

void SupportPage::load_tickets() {}
