/*
 * Keeps sign-in accounts in the preferences, with passwords and PINs encrypted under one device
 * key, and limits how often a PIN can be guessed. Writes go through cifrar and reads through
 * descifrar, and both get the key from clave. The account list is read whole, changed and written
 * back whole. comprobarPin first asks estadoPin whether a try is allowed, then lets verificarPin
 * compare, and stores the new count with guardarIntentos. After the lock, desbloquearPin or a new
 * PIN through guardarPin clears the count.
 */
#include "shared/services/device_accounts_service.h"

#include "core/util/aleatorio.h"
#include "core/util/fechas.h"
#include "core/util/hash.h"
#include "shared/services/limite_intentos_pin.h"

#include <QStringDecoder>

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace qx {

// ---------------------------------------------------------------- CuentaGuardada

Json CuentaGuardada::toJson() const {
    Json j = Json::object();
    j["email"] = email;
    j["empresaId"] = empresaId;
    j["nombreEmpresa"] = nombreEmpresa;
    if (logoUrl) j["logoUrl"] = *logoUrl;
    j["rol"] = std::string(nombreRolDispositivo(rol));
    return j;
}

CuentaGuardada CuentaGuardada::fromJson(const Json &j) {
    // The exceptions thrown here end up in leerCuentas, which then answers an empty list, so a
    // stricter check would hide every remembered account over one old entry.
    if (!j.is_object()) throw std::runtime_error("La cuenta guardada no es un objeto");
    auto texto = [&j](const char *clave) {
        auto it = j.find(clave);
        if (it == j.end() || !it->is_string())
            throw std::runtime_error(std::string("Cuenta guardada sin ") + clave);
        return it->get<std::string>();
    };
    CuentaGuardada c;
    c.email = texto("email");
    c.empresaId = texto("empresaId");
    c.nombreEmpresa = texto("nombreEmpresa");
    if (auto it = j.find("logoUrl"); it != j.end() && !it->is_null()) {
        if (!it->is_string()) throw std::runtime_error("Logo de cuenta guardada no válido");
        c.logoUrl = it->get<std::string>();
    }
    auto rol = j.find("rol");
    c.rol = rol != j.end() && rol->is_string() ? rolDispositivoDesde(rol->get<std::string>())
                                               : RolDispositivo::gestion;
    return c;
}

CuentaGuardada CuentaGuardada::copyWith(std::string nombre, std::optional<std::string> logo) const {
    CuentaGuardada c = *this;
    c.nombreEmpresa = std::move(nombre);
    // No logo means "keep the old one", so this method cannot remove a logo.
    if (logo) c.logoUrl = std::move(logo);
    return c;
}

// ---------------------------------------------------------------- encryption

namespace {

constexpr int kLongitudClave = 32;
// The AES block size. It is the length of the IV and also the most that padding can add.
constexpr int kLongitudVector = 16;

// AES in CBC mode for the key's length (the keys made here are always 256-bit).
const EVP_CIPHER *algoritmo(const QByteArray &clave) {
    // The default also takes any odd length, so callers must pass a key of 16, 24 or 32 bytes;
    // clave lets no other through.
    switch (clave.size()) {
    case 16:
        return EVP_aes_128_cbc();
    case 24:
        return EVP_aes_192_cbc();
    default:
        return EVP_aes_256_cbc();
    }
}

struct LiberarContexto {
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
using Contexto = std::unique_ptr<EVP_CIPHER_CTX, LiberarContexto>;

// One pass of AES-CBC with PKCS#7 padding; none when OpenSSL refuses (bad padding).
std::optional<QByteArray> aes(bool cifrar, const QByteArray &clave, const QByteArray &vector,
                              const QByteArray &entrada) {
    // The smart pointer frees the context on each early return below.
    Contexto ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    const auto *k = reinterpret_cast<const unsigned char *>(clave.constData());
    const auto *iv = reinterpret_cast<const unsigned char *>(vector.constData());
    if (EVP_CipherInit_ex(ctx.get(), algoritmo(clave), nullptr, k, iv, cifrar ? 1 : 0) != 1)
        return std::nullopt;
    // Padding adds 1 to 16 bytes when encrypting: a 4-byte PIN becomes 16 bytes, and a 16-byte
    // text becomes 32. One extra block is therefore always enough room.
    QByteArray salida(entrada.size() + kLongitudVector, Qt::Uninitialized);
    int n = 0, fin = 0;
    auto *out = reinterpret_cast<unsigned char *>(salida.data());
    if (EVP_CipherUpdate(ctx.get(), out, &n,
                         reinterpret_cast<const unsigned char *>(entrada.constData()),
                         int(entrada.size())) != 1)
        return std::nullopt;
    // The last block is written after the n bytes already produced. When decrypting, this is also
    // where the padding is checked, so a wrong key usually fails here.
    if (EVP_CipherFinal_ex(ctx.get(), out + n, &fin) != 1) return std::nullopt;
    // Cuts the buffer to what was really written. For a 4-byte PIN being encrypted, n is 0, fin is
    // 16 and the 20-byte buffer shrinks to 16.
    salida.truncate(n + fin);
    return salida;
}

QString clavePassword(const std::string &email) {
    return QString::fromLatin1(DeviceAccountsService::kPrefijoPassword) +
           QString::fromStdString(email);
}
QString clavePin(const std::string &email) {
    return QString::fromLatin1(DeviceAccountsService::kPrefijoPin) + QString::fromStdString(email);
}
QString claveIntentos(const std::string &email) {
    return QString::fromLatin1(DeviceAccountsService::kPrefijoIntentos) +
           QString::fromStdString(email);
}

// The wait the `fallos`-th wrong quick-access PIN in a row imposes.
int esperaTrasFallosAcceso(int fallos) {
    // The second argument is the first count that costs a wait: with 3 free tries, the 4th wrong
    // PIN.
    return LimiteIntentosPin::esperaTrasFallos(fallos, DeviceAccountsService::kFallosSinEspera + 1);
}

}  // namespace

// ---------------------------------------------------------------- the service

QByteArray DeviceAccountsService::clave() const {
    const QString nombre = QString::fromLatin1(kClave);
    const RespaldoClave enPreferencias = respaldoEnPreferencias(prefs_, nombre);
    std::optional<QByteArray> k;
    // With a credential store, the preferences entry is handed over as the fallback; without one,
    // it is read directly and a key is created if none is there.
    if (claves_) {
        k = claves_->clave(nombre, true, enPreferencias);
    } else {
        k = enPreferencias.leer();
        if (!k) k = enPreferencias.crear(bytesAleatorios(kLongitudClave));
    }
    if (!k) throw ErrorCifrado("No se pudo obtener la clave de cifrado del dispositivo");
    // OpenSSL reads the key through a bare pointer and trusts the cipher's length, so a shorter
    // key would be read past its end.
    if (k->size() != 16 && k->size() != 24 && k->size() != 32)
        throw ErrorCifrado("La clave de cifrado del dispositivo no es válida");
    return *k;
}

std::string DeviceAccountsService::cifrar(const std::string &texto) const {
    // Empty text returns before the key is touched, so it works even when no key can be had.
    if (texto.empty()) return {};
    const QByteArray k = clave();
    // With a new IV each time, the same PIN stored twice gives two different values, so stored
    // values cannot be compared with each other.
    const QByteArray vector = bytesAleatorios(kLongitudVector);
    const auto cifrado = aes(true, k, vector, QByteArray::fromStdString(texto));
    if (!cifrado) throw ErrorCifrado("No se pudo cifrar el valor");
    // The dot is not in the Base64 alphabet, so descifrar can split on it and expect exactly two
    // parts.
    return (aBase64(vector) + QLatin1Char('.') + aBase64(*cifrado)).toStdString();
}

std::optional<std::string>
DeviceAccountsService::descifrar(const std::optional<std::string> &valor) const {
    // An empty stored value reads as none, so an empty PIN never matches in verificarPin.
    if (!valor || valor->empty()) return std::nullopt;
    const QStringList partes = QString::fromStdString(*valor).split(QLatin1Char('.'));
    if (partes.size() != 2) return std::nullopt;
    try {
        // Made here when missing (lost): it serves every later value.
        const QByteArray k = clave();
        const auto vector = deBase64(partes[0]);
        const auto cifrado = deBase64(partes[1]);
        // The IV length has to be checked before aes, which reads 16 bytes from it without looking
        // at its size.
        if (!vector || !cifrado || vector->size() != kLongitudVector) return std::nullopt;
        const auto claro = aes(false, k, *vector, *cifrado);
        if (!claro) return std::nullopt;
        // CBC has no check of its own: under a key that is not the one that wrote the value
        // (lost and made again), about one value in 256 still ends in valid padding and reads
        // as random bytes. What was stored is text, so bytes that are not UTF-8 are nothing.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString texto = utf8(*claro);
        if (utf8.hasError()) return std::nullopt;
        return texto.toStdString();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::vector<CuentaGuardada> DeviceAccountsService::leerCuentas() const {
    const auto texto = prefs_.leerTexto(QString::fromLatin1(kCuentas));
    if (!texto || texto->empty()) return {};
    try {
        const Json lista = Json::parse(*texto);
        if (!lista.is_array()) return {};
        std::vector<CuentaGuardada> cuentas;
        cuentas.reserve(lista.size());
        for (const Json &e : lista) cuentas.push_back(CuentaGuardada::fromJson(e));
        return cuentas;
    } catch (const std::exception &) {
        return {};
    }
}

void DeviceAccountsService::persistir(const std::vector<CuentaGuardada> &cuentas) {
    Json lista = Json::array();
    for (const auto &c : cuentas) lista.push_back(c.toJson());
    prefs_.escribir(QString::fromLatin1(kCuentas), QString::fromStdString(lista.dump()));
}

QCoro::Task<std::vector<CuentaGuardada>> DeviceAccountsService::getCuentas() {
    co_return leerCuentas();
}

QCoro::Task<void> DeviceAccountsService::guardarCuenta(CuentaGuardada cuenta,
                                                       std::string password) {
    // Encrypted before the list changes: a card is never remembered without the
    // password it needs to sign in.
    const std::string cifrada = cifrar(password);
    auto cuentas = leerCuentas();
    // Erasing and appending moves a known account to the end: saving B again in A, B, C gives A,
    // C, B.
    std::erase_if(cuentas, [&](const CuentaGuardada &c) { return c.email == cuenta.email; });
    cuentas.push_back(cuenta);
    persistir(cuentas);
    prefs_.escribir(clavePassword(cuenta.email), QString::fromStdString(cifrada));
    co_return;
}

QCoro::Task<void> DeviceAccountsService::guardarPin(std::string email, std::string pin) {
    // Encrypted before anything is written, so a failure leaves the old PIN and its count as they
    // were.
    const std::string cifrado = cifrar(pin);
    prefs_.escribir(clavePin(email), QString::fromStdString(cifrado));
    // A new PIN starts with no wrong tries.
    if (prefs_.leer(claveIntentos(email))) prefs_.quitar(claveIntentos(email));
    co_return;
}

QCoro::Task<void> DeviceAccountsService::eliminarCuenta(std::string email) {
    auto cuentas = leerCuentas();
    std::erase_if(cuentas, [&](const CuentaGuardada &c) { return c.email == email; });
    persistir(cuentas);
    // The three keys are removed even when the list holds no such e-mail, which clears leftovers
    // of an account already gone from it.
    prefs_.quitar(clavePassword(email));
    prefs_.quitar(clavePin(email));
    prefs_.quitar(claveIntentos(email));
    co_return;
}

QCoro::Task<void> DeviceAccountsService::actualizarMeta(CuentaGuardada cuenta) {
    // Unlike guardarCuenta, this keeps each entry's position and adds nothing when the e-mail is
    // unknown.
    auto cuentas = leerCuentas();
    for (auto &c : cuentas)
        if (c.email == cuenta.email) c = cuenta;
    persistir(cuentas);
    co_return;
}

QCoro::Task<std::optional<std::string>> DeviceAccountsService::getPassword(std::string email) {
    // Gives none after a PIN lock too, since comprobarPin removes the stored password then.
    co_return descifrar(prefs_.leerTexto(clavePassword(email)));
}

QCoro::Task<bool> DeviceAccountsService::verificarPin(std::string email, std::string pin) {
    const auto guardado = descifrar(prefs_.leerTexto(clavePin(email)));
    co_return guardado &&*guardado == pin;
}

// ---------------------------------------------------------------- the PIN's limit

DeviceAccountsService::EstadoPin DeviceAccountsService::estadoPin(const std::string &email,
                                                                  const QDateTime &ahora) const {
    EstadoPin e;
    const auto texto = prefs_.leerTexto(claveIntentos(email));
    if (!texto) return e;
    // Parsing with exceptions off gives a discarded value for broken text. That is no object, so
    // both fields become null and the check below locks the PIN.
    const Json j = Json::parse(*texto, nullptr, false);
    const Json fallos = j.is_object() ? j.value("fallos", Json()) : Json();
    const Json hasta = j.is_object() ? j.value("hasta", Json()) : Json();
    const std::optional<QDateTime> fin =
        hasta.is_string() ? leerFechaIso(hasta.get<std::string>()) : std::nullopt;
    if (!fallos.is_number_integer() || fallos.get<long long>() < 0 || !fin) {
        // Unreadable: the PIN serves no more, as after too many wrong ones.
        e.fallos = kFallosBloqueo;
        e.bloqueado = true;
        return e;
    }
    // Capped while still a long long, so a huge stored count cannot overflow the int.
    e.fallos = int(std::min<long long>(fallos.get<long long>(), kFallosBloqueo));
    e.bloqueado = e.fallos >= kFallosBloqueo;
    const qint64 ms = ahora.msecsTo(*fin);
    // Rounded up so a wait never shows 0 while time remains: 1 ms left gives 1 s, and 29001 ms
    // gives 30 s. The cap handles a clock put back: an hour too much after a 30 s wait would read
    // 3630 s and is cut to 30.
    if (!e.bloqueado && ms > 0)
        e.esperaSeg = std::min(int((ms + 999) / 1000), esperaTrasFallosAcceso(e.fallos));
    return e;
}

void DeviceAccountsService::guardarIntentos(const std::string &email, int fallos,
                                            const QDateTime &hasta) {
    const Json j{{"fallos", fallos}, {"hasta", fechaIsoUtc(hasta)}};
    prefs_.escribir(claveIntentos(email), QString::fromStdString(j.dump()));
}

QCoro::Task<DeviceAccountsService::ComprobacionPin>
DeviceAccountsService::comprobarPin(std::string email, std::string pin, QDateTime ahora) {
    // The state comes before the comparison, so a PIN typed during a wait or a lock gets no hint
    // whether it was right.
    const EstadoPin e = estadoPin(email, ahora);
    if (e.bloqueado) co_return ComprobacionPin{ResultadoPin::Bloqueado, 0};
    if (e.esperaSeg > 0) co_return ComprobacionPin{ResultadoPin::Espera, e.esperaSeg};
    const bool correcto = co_await verificarPin(email, pin);
    if (correcto) {
        // Only a count above zero has an entry worth removing; the usual right PIN writes nothing.
        if (e.fallos > 0) prefs_.quitar(claveIntentos(email));
        co_return ComprobacionPin{ResultadoPin::Correcto, 0};
    }
    // A locked PIN has already returned, so e.fallos is at most 7 here and the new count at most
    // 8.
    const int fallos = e.fallos + 1;
    if (fallos >= kFallosBloqueo) {
        // The count first: a stop in between leaves a locked PIN, never a fresh count.
        guardarIntentos(email, fallos, ahora);
        // The encrypted PIN itself stays, so the same PIN serves again once desbloquearPin has
        // cleared the count.
        prefs_.quitar(clavePassword(email));
        co_return ComprobacionPin{ResultadoPin::Bloqueado, 0};
    }
    const int espera = esperaTrasFallosAcceso(fallos);
    // The end of the wait is stored as a moment, so it survives a restart. A 30 s wait imposed at
    // 10:00:00 is stored as 10:00:30; a free try stores `ahora` itself, which estadoPin reads as
    // no wait.
    guardarIntentos(email, fallos, ahora.toUTC().addSecs(espera));
    co_return ComprobacionPin{ResultadoPin::Incorrecto, espera};
}

QCoro::Task<void> DeviceAccountsService::desbloquearPin(std::string email, std::string password) {
    const auto cuentas = leerCuentas();
    // An account removed from the list must not get its password stored again without a card.
    const bool recordada = std::any_of(cuentas.begin(), cuentas.end(),
                                       [&](const CuentaGuardada &c) { return c.email == email; });
    if (recordada) {
        const std::string cifrada = cifrar(password);
        prefs_.escribir(clavePassword(email), QString::fromStdString(cifrada));
    }
    // Last on purpose: if cifrar throws above, the count and the lock remain.
    prefs_.quitar(claveIntentos(email));
    co_return;
}

}  // namespace qx
