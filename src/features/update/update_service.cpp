/*
 * Asks the repository for the latest published version, compares it with the installed one and
 * opens the update dialog when the published one is higher. A check that was not forced stays
 * silent unless there is something to offer; a forced one also reports being up to date or a
 * failure. The two static validators serve the dialog, which applies them before it downloads.
 */
#include "features/update/update_service.h"

#include "core/util/tareas.h"
#include "features/update/dialog_actualizacion.h"
#include "shared/widgets/qx_snack.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <array>

#include <stdexcept>

namespace qx {

namespace {

void mostrarDialogo(QWidget *contexto, const QString &instalada, AppVersion version,
                    EntornoActualizacion entorno, QString editor) {
    auto *d = new DialogActualizacion(contexto ? contexto->window() : nullptr, instalada,
                                      std::move(version), std::move(entorno), std::move(editor));
    // Nobody keeps a pointer to the dialog: it deletes itself on closing, which is why its
    // download coroutine holds it through a QPointer.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->abrir();
}

void mostrarAlDia(QWidget *contexto, const QString &instalada) {
    mostrarConfirmacion(contexto, QStringLiteral("Quexal v") + instalada +
                                      QStringLiteral(" — ya tienes la última versión"));
}

// A red notice that stays the time the update check gives its failures.
void mostrarFallo(QWidget *contexto, const QString &mensaje) {
    // The error bar is created first and then looked up by name among the window's direct
    // children, where restarting its timer replaces the time it was given. The context must not be
    // null here; the callers test it.
    mostrarError(contexto, mensaje);
    QWidget *ventana = contexto->window();
    const auto barras = ventana->findChildren<QWidget *>(QLatin1String(snack::nombreBarra),
                                                         Qt::FindDirectChildrenOnly);
    for (QWidget *b : barras) {
        if (auto *t = b->findChild<QTimer *>(QLatin1String(snack::nombreTemporizador)))
            t->start(UpdateService::kDuracionErrorMs);
    }
}

}  // namespace

UpdateService::UpdateService(ContextoApp &app) : UpdateService(app, EntornoActualizacion{}) {}

UpdateService::UpdateService(ContextoApp &app, EntornoActualizacion entorno)
    : app_(app), entorno_(std::move(entorno)) {}

// Compares the first three parts as numbers, so 1.10.0 is newer than 1.9.0 although it sorts lower
// as text. Missing or non-numeric parts count as 0, which makes "1.2" equal to "1.2.0", and a
// fourth part is ignored.
bool UpdateService::esNuevaVersion(const QString &actual, const QString &remota) {
    auto partes = [](const QString &v) {
        const QStringList trozos = v.split(QLatin1Char('.'));
        std::array<long long, 3> n{0, 0, 0};
        for (int i = 0; i < 3 && i < trozos.size(); ++i) {
            bool ok = false;
            const long long x = trozos[i].trimmed().toLongLong(&ok);
            n[std::size_t(i)] = ok ? x : 0;
        }
        return n;
    };
    const auto a = partes(actual);
    const auto r = partes(remota);
    // The first part that differs decides: from 2.0.5 to 1.9.9 the answer is no at the 2 against
    // 1, whatever follows.
    for (std::size_t i = 0; i < 3; ++i)
        if (a[i] != r[i]) return r[i] > a[i];
    return false;
}

// Accepts groups of digits joined by single dots, up to 40 characters: "1.2.3" passes, while
// "v1.2", "1..2" and an empty text do not.
bool UpdateService::versionAdmisible(const QString &version) {
    static const QRegularExpression patron(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    return version.size() <= 40 && patron.match(version).hasMatch();
}

// Answers nothing when the address is acceptable, or else the reason, which the dialog shows after
// "Error: ". Strict parsing refuses a malformed address instead of repairing it.
std::optional<QString> UpdateService::problemaDireccion(const QString &direccion,
                                                        bool permitirHttpLocal) {
    const QUrl url(direccion.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("la dirección de descarga no es válida");
    const QString esquema = url.scheme().toLower();
    if (esquema == QLatin1String("https")) return std::nullopt;
    const QString host = url.host();
    // QUrl::host() gives an IPv6 address without its brackets, hence "::1". Plain http needs both
    // a local host and the caller's permission.
    const bool local = host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
                       host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
    if (esquema == QLatin1String("http") && permitirHttpLocal && local) return std::nullopt;
    return QStringLiteral("solo se admiten direcciones de descarga https");
}

QCoro::Task<void> UpdateService::comprobar(QWidget *contexto, bool forzar) {
    // Nothing of this object is used after the first wait: the caller may go meanwhile.
    QPointer<QWidget> pantalla(contexto);
    EntornoActualizacion entorno = entorno_;
    const QString editor = app_.ajustes.editorInstalador;
    VersionRepository versiones = app_.repositorios.versiones();
    try {
        const QString instalada = entorno.versionInstalada ? entorno.versionInstalada()
                                                           : QCoreApplication::applicationVersion();
        if (instalada.trimmed().isEmpty())
            throw std::runtime_error("No se pudo leer la versión instalada");
        // The call is made on the local copy of the repository, which stays alive in this
        // coroutine's frame while the result is awaited.
        auto llamada = versiones.ultima();
        const std::optional<AppVersion> publicada =
            co_await conLimiteTiempo(std::move(llamada), kLimiteConsulta);
        // Having no published version is not a failure: a forced check reports it as being up to
        // date.
        if (!publicada) {
            if (forzar && pantalla) mostrarAlDia(pantalla, instalada);
            co_return;
        }
        AppVersion version = *publicada;
        // The screen may have closed during the query, so it is tested again before a dialog is
        // opened over it.
        if (!pantalla) co_return;
        if (esNuevaVersion(instalada, QString::fromStdString(version.version)))
            mostrarDialogo(pantalla, instalada, std::move(version), std::move(entorno), editor);
        else if (forzar)
            mostrarAlDia(pantalla, instalada);
    } catch (const std::exception &e) {
        if (forzar && pantalla)
            mostrarFallo(pantalla, QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        if (forzar && pantalla) mostrarFallo(pantalla, QStringLiteral("Error: error desconocido"));
    }
}

}  // namespace qx
