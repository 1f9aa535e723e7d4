#pragma once
// The one failure type of the backend layer. `code` is PostgreSQL's SQLSTATE
// ("23505" unique violation, "23503" foreign key, "23502" not null, "22P02" bad value,
// "42P01" unknown table, "42703" unknown column, "P0001" raised by an RPC) or
// PostgREST's ("PGRST116": a single row was asked for and zero or several came).
// Transport failures use "network" and "timeout".

#include <QMetaType>

#include <stdexcept>
#include <string>

namespace qx {

class BackendError : public std::runtime_error {
public:
    BackendError(std::string code, const std::string &message, std::string details = {},
                 std::string hint = {})
        : std::runtime_error(message), code_(std::move(code)), details_(std::move(details)),
          hint_(std::move(hint)) {}
    BackendError() : BackendError("", "") {}

    const std::string &code() const { return code_; }
    const std::string &details() const { return details_; }
    const std::string &hint() const { return hint_; }
    std::string message() const { return what(); }

private:
    std::string code_;
    std::string details_;
    std::string hint_;
};

// Failures of sign-in and sessions; `message` is the service's own text
// ("Invalid login credentials", "Email not confirmed", ...).
class AuthError : public BackendError {
public:
    AuthError(const std::string &message, std::string code = "auth", int status = 400)
        : BackendError(std::move(code), message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

namespace codigos {
inline constexpr const char *unico = "23505";
inline constexpr const char *claveAjena = "23503";
inline constexpr const char *noNulo = "23502";
inline constexpr const char *valorInvalido = "22P02";
inline constexpr const char *importeNoValido = "22023";
inline constexpr const char *tablaDesconocida = "42P01";
inline constexpr const char *columnaDesconocida = "42703";
inline constexpr const char *funcionDesconocida = "PGRST202";
inline constexpr const char *filaUnica = "PGRST116";
inline constexpr const char *relacionDesconocida = "PGRST200";
inline constexpr const char *lanzadoPorRpc = "P0001";
// Too many wrong PINs: the check is refused for a while; the hint gives the seconds left.
inline constexpr const char *pinBloqueado = "QXPIN";
inline constexpr const char *red = "network";
inline constexpr const char *tiempoAgotado = "timeout";
}  // namespace codigos

}  // namespace qx

Q_DECLARE_METATYPE(qx::BackendError)
