// Debug builds stop at once where an object of the layer is used off its thread: a connection
// or dataset on a thread other than the one it lives on (the one that made it, unless handed
// over with QObject::moveToThread), a window, control or business object off the UI thread.
// Release builds check nothing.
#pragma once

class QObject;

namespace rtl {

#ifdef NDEBUG
inline void assertOwnThread(const QObject *, const char *) { }
inline void assertUiThread(const QObject *, const char *) { }
#else
// `what` names the act ("TDataSet::Open"); object, when given, names the object.
void assertOwnThread(const QObject *object, const char *what);
// Business objects, which are no QObjects, give none. Without an application object there
// is no UI thread to keep to.
void assertUiThread(const QObject *object, const char *what);
#endif

} // namespace rtl
