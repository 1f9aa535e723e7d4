/*
 * Signs accounts in and turns a session into a user plus the company settings adjusted to this
 * device's printers. Both login and cargarSesionActiva end in cargarUsuario, which makes one
 * joined read, maps its columns and passes the settings through conciliarImpresoras. Sign-in
 * failures come back as text in LoginResult rather than as exceptions. Sign-in and the employee
 * read run under conLimiteTiempo, which tallies the calls it gives up on in a process-wide counter
 * kept here.
 */
#include "shared/services/auth_service.h"

#include "core/util/categorias_log.h"
#include "shared/services/log_service.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cctype>

namespace qx {

// Returned by reference because the conLimiteTiempo template raises and lowers it from whichever
// file instantiates it. It is a plain int without locking, so those coroutines have to run on one
// thread.
int &detalle::abandonadasEnCurso() {
    static int n = 0;
    return n;
}

int llamadasAbandonadas() { return detalle::abandonadasEnCurso(); }

// The counter sends no signal when it drops, so a timer looks at it every 5 ms inside a nested
// event loop. That loop is what lets the pending calls finish, and other events of the thread are
// handled meanwhile too.
bool esperarLlamadasAbandonadas(std::chrono::milliseconds limite) {
    const QDeadlineTimer plazo(limite);
    if (llamadasAbandonadas() == 0) return true;
    QEventLoop bucle;
    QTimer vistazo;
    QObject::connect(&vistazo, &QTimer::timeout, &bucle, [&] {
        if (llamadasAbandonadas() == 0 || plazo.hasExpired()) bucle.quit();
    });
    vistazo.start(5);
    bucle.exec();
    // Read again because the loop also ends when the deadline passes with calls still running.
    return llamadasAbandonadas() == 0;
}

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes of accented UTF-8 letters can be.
std::string minusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// For text that is all blanks, ini reaches the end and fin the beginning, so the comparison fails
// and the result is empty.
std::string recortar(const std::string &s) {
    auto noBlanco = [](unsigned char c) { return !std::isspace(c); };
    auto ini = std::find_if(s.begin(), s.end(), noBlanco);
    auto fin = std::find_if(s.rbegin(), s.rend(), noBlanco).base();
    return ini < fin ? std::string(ini, fin) : std::string();
}

// A missing column and a null both give the default, but a value of another type throws, which
// makes cargarUsuario treat the whole load as failed.
std::string textoO(const Json &fila, const char *col, std::string defecto) {
    auto it = fila.find(col);
    if (it == fila.end() || it->is_null()) return defecto;
    if (!it->is_string()) throw std::runtime_error(std::string("Columna no válida: ") + col);
    return it->get<std::string>();
}

std::optional<std::string> textoOpcional(const Json &fila, const char *col) {
    auto it = fila.find(col);
    if (it == fila.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw std::runtime_error(std::string("Columna no válida: ") + col);
    return it->get<std::string>();
}

bool boolO(const Json &fila, const char *col, bool defecto) {
    auto it = fila.find(col);
    if (it == fila.end() || it->is_null()) return defecto;
    if (!it->is_boolean()) throw std::runtime_error(std::string("Columna no válida: ") + col);
    return it->get<bool>();
}

}  // namespace

AuthService::AuthService(Backend &backend, Preferencias &preferencias, CuentaSoporte soporte)
    : backend_(backend), prefs_(preferencias), soporte_(std::move(soporte)) {}

bool AuthService::esCuentaSoporte(const std::string &email) const {
    const std::string s = minusculas(recortar(soporte_.email));
    return !s.empty() && minusculas(recortar(email)) == s;
}

UserRole AuthService::mapRol(const Json &valor) { return userRoleDesde(valor); }

// Looks for fragments with case and takes the first that matches; an unknown message is handed
// back unchanged.
std::string AuthService::traducirError(const std::string &m) {
    if (m.find("Invalid login") != std::string::npos) return "Email o contraseña incorrectos";
    if (m.find("Email not confirmed") != std::string::npos) return "Email pendiente de confirmar";
    if (m.find("network") != std::string::npos) return "Sin conexión a internet";
    if (m.find("already registered") != std::string::npos)
        return "Este email ya está registrado. Inicia sesión.";
    return m;
}

QMetaObject::Connection
AuthService::authStateChanges(QObject *contexto,
                              std::function<void(std::optional<UsuarioSesion>)> manejador) {
    return backend_.onAuthStateChange(
        contexto, [manejador = std::move(manejador)](const AuthChange &c) {
            // A session whose user id is empty is reported as signed out, the same reading login
            // and cargarSesionActiva make.
            if (c.session && !c.session->user.id.empty())
                manejador(UsuarioSesion{c.session->user.id, c.session->user.email});
            else
                manejador(std::nullopt);
        });
}

// Only the e-mail is trimmed; the password goes exactly as typed. The handlers run from specific
// to general, since TiempoAgotado is itself a std::exception and would otherwise get the
// connection text. In the worst case the caller waits 15 s for the sign-in and then 10 s for the
// employee row.
QCoro::Task<LoginResult> AuthService::login(std::string email, std::string password) {
    LoginResult r;
    const std::string limpio = recortar(email);
    std::optional<AuthSession> sesion;
    try {
        auto llamada = backend_.signInWithPassword(limpio, password);
        sesion = co_await conLimiteTiempo(std::move(llamada), kLimiteLogin);
    } catch (const AuthError &e) {
        r.error = traducirError(e.what());
        co_return r;
    } catch (const TiempoAgotado &) {
        r.error = kSinRespuesta;
        co_return r;
    } catch (const std::exception &e) {
        r.error = std::string("Error de conexión: ") + e.what();
        co_return r;
    }
    if (!sesion || sesion->user.id.empty()) {
        r.error = "Credenciales incorrectas";
        co_return r;
    }
    std::string id = sesion->user.id;
    // The backend's spelling of the e-mail is preferred; the typed one fills in when the session
    // carries none.
    std::string correo = sesion->user.email.empty() ? limpio : sesion->user.email;
    co_return co_await cargarUsuario(std::move(id), std::move(correo));
}

QCoro::Task<LoginResult> AuthService::cargarSesionActiva() {
    auto sesion = backend_.currentSession();
    // No session is not an error: the result has neither user nor error, which callers can tell
    // apart from a failed sign-in.
    if (!sesion || sesion->user.id.empty()) co_return LoginResult{};
    std::string id = sesion->user.id;
    std::string correo = sesion->user.email;
    co_return co_await cargarUsuario(std::move(id), std::move(correo));
}

QCoro::Task<void> AuthService::logout() { co_await backend_.signOut(); }

// Stands in for the employee row when it cannot be read. The user belongs to no company, so
// cargarUsuario returns it without a tenantConfig.
QXUser AuthService::cuentaSoporteSintetica(const std::string &userId,
                                           const std::string &email) const {
    QXUser u;
    u.id = userId;
    u.empresaId = "";
    u.nombre = soporte_.nombre;
    u.email = email;
    u.rol = UserRole::admin;
    u.esProveedor = true;
    return u;
}

TenantConfig fusionarImpresoras(TenantConfig c, const LocalPrinterConfig &l) {
    if (l.ticketsTipo) c.impresoraTipo = *l.ticketsTipo;
    // The names are optional on both sides, so they are assigned without unwrapping; the test
    // keeps an absent device name from erasing the company's.
    if (l.ticketsNombre) c.impresoraNombre = l.ticketsNombre;
    if (l.tpvCajon) c.tpvCajon = *l.tpvCajon;
    if (l.comandaTipo) c.impresoraComandaTipo = *l.comandaTipo;
    if (l.comandaNombre) c.impresoraComandaNombre = l.comandaNombre;
    if (l.docsTipo) c.impresoraDocumentosTipo = *l.docsTipo;
    if (l.docsNombre) c.impresoraDocumentosNombre = l.docsNombre;
    return c;
}

TenantConfig AuthService::conciliarImpresoras(const std::string &empresaId, TenantConfig c) {
    LocalConfigService local(prefs_, empresaId);
    const LocalPrinterConfig l = local.cargar();
    // A stored ticketsTipo is the mark that this device already has its own printers; the other
    // fields are not consulted for that.
    if (!l.ticketsTipo) {
        // First sign-in of this company on the device: the device starts from the
        // company's printers (and without remote printing).
        ImpresorasLocales v;
        v.ticketsTipo = c.impresoraTipo;
        v.ticketsNombre = c.impresoraNombre;
        v.tpvCajon = c.tpvCajon;
        v.comandaTipo = c.impresoraComandaTipo;
        v.comandaNombre = c.impresoraComandaNombre;
        v.docsTipo = c.impresoraDocumentosTipo;
        v.docsNombre = c.impresoraDocumentosNombre;
        local.guardar(v);
        return c;
    }
    // From here the device wins outright, unlike in fusionarImpresoras: a missing name clears the
    // company's, a missing type becomes "pdf" and a missing drawer setting becomes false. With a
    // company kitchen printer "Cocina" and no local name, the result has no name.
    c.impresoraTipo = *l.ticketsTipo;
    c.impresoraNombre = l.ticketsNombre;
    c.tpvCajon = l.tpvCajon.value_or(false);
    c.impresoraComandaTipo = l.comandaTipo.value_or("pdf");
    c.impresoraComandaNombre = l.comandaNombre;
    c.impresoraDocumentosTipo = l.docsTipo.value_or("pdf");
    c.impresoraDocumentosNombre = l.docsNombre;
    return c;
}

QCoro::Task<LoginResult> AuthService::cargarUsuario(std::string userId, std::string email) {
    LoginResult r;
    bool agotado = false;
    bool fallido = false;
    try {
        // The !inner joins drop an employee without company or settings row, so such an account
        // counts as a failed read rather than a partial one.
        Query q("empleados", "*, empresas!inner(*, config!inner(*))");
        q.eq("id", userId);
        auto consulta = backend_.single(std::move(q));
        Json fila = co_await conLimiteTiempo(std::move(consulta), kLimiteEmpleado);

        const Json &empresa = fila.at("empresas");
        if (!empresa.is_object()) throw std::runtime_error("La cuenta no tiene una única empresa");
        // An absent or null config becomes an empty object, while an array is refused, as several
        // rows would leave the choice open.
        Json config = empresa.contains("config") ? empresa.at("config") : Json();
        if (config.is_null()) config = Json::object();
        if (!config.is_object())
            throw std::runtime_error("La empresa no tiene una única configuración");

        QXUser u;
        u.id = userId;
        u.empresaId = textoO(fila, "empresa_id", "");
        u.nombre = textoO(fila, "nombre", "");
        u.apellidos = textoOpcional(fila, "apellidos");
        u.dni = textoOpcional(fila, "dni");
        u.email = email;
        const Json rol = fila.contains("rol") ? fila.at("rol") : Json();
        u.rol = mapRol(rol);
        u.activo = boolO(fila, "activo", true);
        u.pin = textoOpcional(fila, "pin");
        u.tieneFichaje = boolO(fila, "tiene_fichaje", false);
        u.fichado = false;
        u.fichadoDesde = std::nullopt;
        u.avatarId = textoOpcional(fila, "avatar_id");
        u.esProveedor =
            (rol.is_string() && rol.get<std::string>() == "proveedor") || esCuentaSoporte(email);

        // The nested config is removed from a copy, so fromRow receives settings and company
        // columns as two separate objects.
        Json empresaSinConfig = empresa;
        empresaSinConfig.erase("config");
        TenantConfig tc = TenantConfig::fromRow(config, empresaSinConfig);
        // This inner try keeps a printer failure away from the outer catch-all, which would
        // discard the user already built.
        try {
            tc = conciliarImpresoras(u.empresaId, tc);
        } catch (const std::exception &e) {
            // The device's printers are secondary: the account goes on with the
            // company's own printer values.
            qCWarning(lcSesion).noquote() << "impresoras del dispositivo:" << e.what();
            EntradaLog entrada;
            entrada.contexto = "sesion";
            entrada.operacion = "impresoras_locales";
            entrada.empresaId = u.empresaId;
            entrada.registroId = u.id;
            entrada.mensaje = "No se pudieron guardar las impresoras del dispositivo";
            entrada.detalle = e.what();
            // Started without waiting because C++ forbids co_await inside a catch handler.
            sinEsperar(LogService::warning(backend_, std::move(entrada)));
        }
        r.user = std::move(u);
        r.tenantConfig = std::move(tc);
        co_return r;
    } catch (const TiempoAgotado &) {
        agotado = true;
    } catch (...) {
        fallido = true;
    }
    // Tested before the timeout, so the support account still enters when the employee read runs
    // out of time, while other accounts get kSinRespuesta.
    if (esCuentaSoporte(email)) {
        r.user = cuentaSoporteSintetica(userId, email);
        co_return r;
    }
    if (agotado) {
        r.error = kSinRespuesta;
        co_return r;
    }
    (void)fallido;
    QXUser u;
    u.id = userId;
    u.empresaId = "";
    u.nombre = "";
    u.email = email;
    u.rol = UserRole::admin;
    u.activo = true;
    r.user = std::move(u);
    co_return r;
}

}  // namespace qx
