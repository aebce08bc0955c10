#pragma once
// Opens an address (documentation, manual, web site) in the user's default web browser.

#include <QString>
#include <functional>

void open_address(const QString& address);

// Replaces the browser for tests; an empty function restores it.
void set_address_opener(std::function<void(const QString&)> opener);
