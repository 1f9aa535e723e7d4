#pragma once
// Qt's own dialogs (choosing a file, printing) write sizes and dates in the system's
// locale, which Qt reads from the environment once, the first time it is asked. On a
// machine set to another language (a fresh Debian runs C.UTF-8) they would say «18 Dec»
// and «18.81 KiB» beside Spanish words.

namespace qx {

// Has Qt read the system's locale as Spain's, then puts the environment back as it was, so
// the C library and the programs Quexal starts keep the machine's own. Only the first call
// acts, and only before anything asked Qt for the system's locale: call it first thing,
// before the application object is made.
void leerLocaleDelSistemaEnEspanol();

}  // namespace qx
