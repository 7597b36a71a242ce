// The platform's message queue as both the application's loop and the toolkit's wait empty it
// (library internal).
#pragma once

// Dispatches one queued platform message if there is one; the repaints it asks for wait until the
// queue is empty. False when it is, after those repaints.
bool DispatchQueuedMessage();
