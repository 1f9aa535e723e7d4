#pragma once
// The one wait for a data folder that other processes write (tills selling, other starts
// of the program): every step of opening it (the file, its schema, the saved session) and
// the password sign-in go through conEsperaAcotada, so none gives up while another still
// waits.

#include <chrono>
#include <functional>
#include <string>

namespace qx::sqlite {

// How long a step may be kept waiting in all.
inline constexpr std::chrono::seconds kEsperaArchivo{60};

// Runs `paso` again while it fails because the file stays busy past the connection's own
// wait (BackendError ocupado), calling `alEsperar` before each new try, up to
// kEsperaArchivo in all; then throws BackendError ocupado with `queNoSePudo` ("No se pudo
// abrir la base de datos local") and what the user can do. Any other error goes through.
void conEsperaAcotada(const std::function<void()> &paso, const std::function<void()> &alEsperar,
                      const std::string &queNoSePudo);

}  // namespace qx::sqlite
