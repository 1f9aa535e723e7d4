/*
 * Builds the menu page from which a new document or client is started. Most cards only push a
 * route when tapped, with the document type as its last argument where there is one. The chaptered
 * budget card instead starts a coroutine that stores an empty budget first, because its editor is
 * opened by the id that the repository hands back. That coroutine and the page share a guarded
 * pointer, which decides whether the navigation still takes place after the wait.
 */
#include "features/documentos/editor_documento_screen.h"

#include "core/util/tareas.h"
#include "sesion/router/rutas.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/menu_screen.h"

namespace qx {

namespace {

// Stores an empty chaptered budget and opens its editor; a failure leaves the page as
// it was, without a message.
QCoro::Task<void> nuevoPresupuestoCapitulado(QPointer<QWidget> pagina, ContextoApp *app) {
    PresupuestoCapituladoRepository repo =
        app->repositorios.presupuestosCapitulados(app->sesion.empresaId.value());
    std::string id;
    try {
        id = (co_await repo.crear()).id;
    } catch (const std::exception &) {
        co_return;
    }
    // The page can be destroyed while the budget is being stored. The QPointer then reads null and
    // nothing is pushed, although the new budget stays stored.
    if (!pagina) co_return;
    app->router.push(
        rutas::con(rutas::kGestionPresupuestosCapitulados, QString::fromStdString(id)));
}

}  // namespace

QWidget *crearNuevoDocumentoScreen(ContextoApp &app) {
    AppRouter *router = &app.router;
    // The route is captured by value because the tap comes after this function has returned.
    auto abrir = [router](const QString &ruta) { return [router, ruta] { router->push(ruta); }; };
    const auto nuevoDe = [](const char *tipo) {
        return rutas::con(rutas::kDocumentoNuevo, QString::fromLatin1(tipo));
    };
    // The cards are built before the screen exists, so their callback captures this shared holder
    // and reads it at tap time. Capturing a plain QPointer here would copy a null, and the
    // coroutine would always stop before navigating.
    auto pagina = std::make_shared<QPointer<QWidget>>();
    ContextoApp *ctx = &app;
    QList<MenuCard> cards{
        {QStringLiteral("Factura"), QStringLiteral("Factura ordinaria con IVA"),
         icono(Icono::Documento, QColor(0x78, 0x64, 0xC8)), QColor(0x78, 0x64, 0xC8),
         abrir(nuevoDe("factura"))},
        {QStringLiteral("Albarán"), QStringLiteral("Albarán de entrega"),
         icono(Icono::Camion, QColor(0x1A, 0x91, 0x6E)), QColor(0x1A, 0x91, 0x6E),
         abrir(nuevoDe("albaran"))},
        {QStringLiteral("Presupuesto"), QStringLiteral("Presupuesto u oferta"),
         icono(Icono::Etiqueta, QColor(0xE8, 0x53, 0x3A)), QColor(0xE8, 0x53, 0x3A),
         abrir(nuevoDe("presupuesto"))},
        {QStringLiteral("Proforma"), QStringLiteral("Factura pro forma"),
         icono(Icono::Documento, QColor(0xB0, 0x7D, 0x04)), QColor(0xB0, 0x7D, 0x04),
         abrir(nuevoDe("proforma"))},
        {QStringLiteral("Pres. capitulado"), QStringLiteral("Por capítulos y partidas"),
         icono(Icono::Grafica, QColor(0x5C, 0x6B, 0xC0)), QColor(0x5C, 0x6B, 0xC0),
         [pagina, ctx] { sinEsperar(nuevoPresupuestoCapitulado(*pagina, ctx)); }},
        {QStringLiteral("Informe técnico"), QStringLiteral("Diagnóstico y trabajo realizado"),
         icono(Icono::Caja, QColor(0x08, 0x91, 0xB2)), QColor(0x08, 0x91, 0xB2),
         abrir(nuevoDe("informeTecnico"))},
        {QStringLiteral("Nuevo cliente"), QStringLiteral("Crear ficha de cliente"),
         icono(Icono::Personas, QColor(0x64, 0x74, 0x8B)), QColor(0x64, 0x74, 0x8B),
         abrir(rutas::kClientesNuevo)},
    };
    auto *m = new MenuScreen(QStringLiteral("Nuevo"), cards, QString(rutas::kInicio),
                             QString(rutas::kInicio));
    m->setObjectName(QStringLiteral("NuevoDocumentoScreen"));
    *pagina = m;
    m->setVolver([router] { router->volver(); });
    QObject::connect(m, &MenuScreen::navegar, m, [router](const QString &r) { router->go(r); });
    return m;
}

}  // namespace qx
