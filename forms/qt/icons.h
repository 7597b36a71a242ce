// The program icons known by resource name, drawn rather than loaded.
#pragma once
#include <QIcon>
#include <string>

QIcon IconForName(const std::string& resourceName);
