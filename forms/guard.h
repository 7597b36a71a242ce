// Running event handlers (library internal): an exception that leaves a handler reaches the
// application's error handling instead of the toolkit.
#pragma once
#include <functional>

class TObject;

void RunGuarded(TObject* sender, const std::function<void()>& action);
