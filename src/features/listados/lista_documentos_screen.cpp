/*
 * Lists the documents of one type as cards, read a page at a time, and starts printing, editing
 * and collecting from them. recargar() asks the controller for the first page with period, series
 * and search text; pintarLista() clears the cards and anadirTarjetas() sets the row count again,
 * as it also does when a further page arrives. Scroll signals and a deferred check after each
 * addition lead to quizaCargarMas(), which decides whether to read on. ListaTarjetas asks for
 * cards by row number, so its row count must match the controller's documents.
 */
#include "features/listados/lista_documentos_screen.h"
#include "features/listados/cobro_sheet.h"
#include "features/listados/detalle_documento_sheet.h"
#include "features/listados/documento_card.h"

#include "core/platform/impresoras.h"
#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "core/util/tareas.h"
#include "core/util/texto.h"
#include "features/comun/texto_legible.h"
#include "features/documentos/reglas_documento.h"
#include "sesion/router/rutas.h"
#include "shared/models/etiquetas_documento.h"
#include "shared/printing/informes_pdf.h"
#include "shared/widgets/aviso_impresion.h"
#include "shared/widgets/desplazamiento_paginado.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/exportacion.h"
#include "shared/widgets/filtro_periodo_widget.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/lista_tarjetas.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace qx {

using namespace listado;

// --- the screen -------------------------------------------------------------------------

namespace {

// Plurals are made by adding "s" to the type's label or name: a label "Factura" gives "Sin
// facturas en este periodo". A type with an irregular plural would need its own wording here.
MarcoListado marcoLista(TipoDocumento tipo) {
    const QString etiquetaTipo = TipoDocumentoExt::etiqueta(tipo);
    MarcoListado m;
    m.nombre = QStringLiteral("Lista");
    m.nombreLista = QStringLiteral("listaDocumentos");
    m.insignia = etiquetaTipo;
    m.color = documentos::colorTipo(tipo);
    m.margenLista = 12;
    m.vacio = QStringLiteral("Sin ") + etiquetaTipo.toLower() + QStringLiteral("s en este periodo");
    m.pxVacio = 16;
    m.pieVacio = QStringLiteral("Cambia el filtro o crea uno con el botón inferior");
    m.prefijoArchivo =
        QString::fromStdString(TipoDocumentoExt::nombre(tipo)) + QStringLiteral("s_");
    m.tituloGuardar =
        QStringLiteral("Guardar informe de ") + etiquetaTipo.toLower() + QStringLiteral("s");
    return m;
}

}  // namespace

ListaDocumentosScreen::ListaDocumentosScreen(ContextoApp &app, TipoDocumento tipo,
                                             AccionesListado acciones, QWidget *parent)
    : ListadoScreen(app, tipo, std::move(acciones), marcoLista(tipo), parent), tipo_(tipo),
      color_(documentos::colorTipo(tipo)) {
    setObjectName(QStringLiteral("ListaDocumentosScreen"));
    auto *nuevo =
        new QPushButton(QStringLiteral("+  ") + TipoDocumentoExt::tituloNuevo(tipo), this);
    nuevo->setObjectName(QStringLiteral("nuevoDocumento"));
    nuevo->setProperty("qxFlotante", true);
    rellenarBoton(nuevo, color_);
    connect(nuevo, &QPushButton::clicked, this, [this] {
        app_.router.push(rutas::con(rutas::kDocumentoNuevo,
                                    QString::fromStdString(TipoDocumentoExt::nombre(tipo_))));
    });
    fijarBotonNuevo(nuevo);

    // The cards come from a callback that gets a row number and looks the document up in the
    // controller. This widget has to exist before the signals below are connected and before
    // pintar(), since both paths use it.
    tarjetas_ = new ListaTarjetas(
        scroll_, [this](int fila, QWidget *padre) { return crearTarjeta(fila, padre); },
        lista_->parentWidget());
    tarjetas_->fijarEspaciado(lista_->spacing());
    lista_->addWidget(tarjetas_);
    lista_->addStretch();
    connect(controlador_, &ListadoControlador::paginaAnadida, this, [this] { anadirTarjetas(); });
    // Two signals are needed: the value changes when the user scrolls, while the range can change
    // with the value standing still, as when the window grows or cards are added.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { quizaCargarMas(); });
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { quizaCargarMas(); });
    pintar();
}

// Unlike a filter in memory, the search goes to the controller with the period and series, because
// the rows held here may be only part of the matches. Spaces around the text are dropped, so
// typing one at the end does not change the search.
void ListaDocumentosScreen::recargar() {
    std::optional<std::string> serie;
    if (series_->serie()) serie = series_->serie()->toStdString();
    sinEsperar(controlador_->cargarPrimera(filtro_->filtro().limites(), std::move(serie),
                                           buscador_->text().trimmed().toStdString()));
}

// No filtering is done here: the search was already part of the read.
std::vector<Documento> ListaDocumentosScreen::filtrados() const {
    return controlador_->documentos();
}

QString ListaDocumentosScreen::tituloFiltro() const {
    QString t = filtro_->filtro().leyenda();
    // The check comes first because an empty caption has no first character to change.
    if (!t.isEmpty()) t[0] = t[0].toUpper();
    if (series_->serie()) t += QStringLiteral(" · Serie ") + *series_->serie();
    return t;
}

void ListaDocumentosScreen::pintarLista() {
    if (controlador_->cargando()) return;
    // fijarFilas() receives only a count and cannot tell that the documents behind the rows have
    // changed, so the old cards are removed before the new count is set.
    tarjetas_->vaciar();
    if (controlador_->documentos().empty()) {
        mostrar(Vista::vacia);
        return;
    }
    anadirTarjetas();
    mostrar(Vista::lista);
}

void ListaDocumentosScreen::quizaCargarMas() {
    // Scroll signals come in bursts, so this lets through one read at a time: none without further
    // pages, during a first or next page read, while cards are being made, or when the list is not
    // the view shown.
    if (!controlador_->hayMas() || controlador_->cargando() || controlador_->cargandoMas() ||
        pintando_ || vista() != Vista::lista)
        return;
    if (pideSiguientePagina(scroll_)) sinEsperar(controlador_->cargarMas());
}

QWidget *ListaDocumentosScreen::crearTarjeta(int fila, QWidget *padre) {
    // The reference is good only for this call, as the controller's vector may change with the
    // next read. The lambdas below capture d by value, so each card acts on the document as it was
    // when the card was made.
    const Documento &d = controlador_->documentos()[size_t(fila)];
    auto *tarjeta = new DocumentoCard(d, color_, padre);
    connect(tarjeta, &DocumentoCard::abrir, this, [this, d] { abrirDetalle(d); });
    connect(tarjeta, &DocumentoCard::imprimir, this, [this, d] { imprimir(d); });
    connect(tarjeta, &DocumentoCard::editar, this, [this, d] {
        app_.router.push(rutas::con(rutas::kDocumento, QString::fromStdString(d.id)));
    });
    connect(tarjeta, &DocumentoCard::cobro, this, [this, d] { abrirCobro(d); });
    return tarjeta;
}

// Serves both a first page and later ones. The check for another page is queued with a zero timer,
// so it runs after this method has ended and pintando_ is back to its former value; called
// directly, it would be turned away by that flag.
void ListaDocumentosScreen::anadirTarjetas() {
    // No page is read while the cards are being made (a scroll signal on the way).
    const QScopedValueRollback<bool> pintando(pintando_, true);
    // This is the total, not the number added: 20 rows on screen and 20 more read means 40.
    tarjetas_->fijarFilas(int(controlador_->documentos().size()));
    // A page that does not fill the screen brings the next one.
    QTimer::singleShot(0, this, [this] { quizaCargarMas(); });
}

void ListaDocumentosScreen::abrirDetalle(const Documento &d) {
    // The sheet is told that a collection is possible only for an invoice neither returned nor
    // fully collected: a partly collected one qualifies, a document of another type does not.
    const bool cobrable =
        d.tipo == TipoDocumento::factura && d.estadoCobro != EstadoCobro::devuelta;
    auto *hoja = new DetalleDocumentoSheet(
        d, color_, cobrable && d.estadoCobro != EstadoCobro::cobrado, window());
    hoja->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ListaDocumentosScreen> yo(this);
    connect(hoja, &DetalleDocumentoSheet::imprimir, this, [this, hoja, d] {
        hoja->close();
        imprimir(d);
    });
    connect(hoja, &DetalleDocumentoSheet::editar, this, [this, hoja, d] {
        hoja->close();
        app_.router.push(rutas::con(rutas::kDocumento, QString::fromStdString(d.id)));
    });
    // The detail sheet closes first, so the collection sheet does not open on top of it. The
    // document is a copy and does not depend on the closing sheet.
    connect(hoja, &DetalleDocumentoSheet::cobro, this, [this, hoja, d] {
        hoja->close();
        abrirCobro(d);
    });
    hoja->abrir();
}

void ListaDocumentosScreen::abrirCobro(const Documento &d) {
    auto *hoja = new CobroSheet(d, *controlador_, window());
    hoja->setAttribute(Qt::WA_DeleteOnClose);
    hoja->abrir();
}

void ListaDocumentosScreen::imprimir(const Documento &d) {
    // The print action is optional; without one the request does nothing.
    if (!acciones_.imprimir) return;
    QPointer<ListaDocumentosScreen> yo(this);
    // The lambda captures nothing on purpose: a coroutine's parameters are copied into its frame,
    // whereas captures stay in the lambda object, which dies when imprimir() returns, perhaps with
    // the printing still under way. The QPointer becomes null if the screen is destroyed
    // meanwhile.
    auto tarea = [](QPointer<ListaDocumentosScreen> yo, AccionesListado acciones,
                    Documento d) -> QCoro::Task<void> {
        QString error, ruta;
        // A failure while starting or awaiting the print becomes a text, and the notice is given
        // after the block, once for either outcome.
        try {
            QCoro::Task<QString> impresion = acciones.imprimir(yo.data(), std::move(d));
            ruta = co_await std::move(impresion);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        if (!error.isEmpty())
            AvisoImpresion::avisarFallo(yo, error);
        else
            AvisoImpresion::avisarArchivo(yo, ruta);
    };
    sinEsperar(tarea(yo, acciones_, d));
}

// The screen's members are used only before the wait; afterwards the coroutine touches just its
// own list.
QCoro::Task<std::vector<Documento>> ListaDocumentosScreen::documentosDelInforme() {
    auto lectura = controlador_->todosLosMostrados();
    std::vector<Documento> docs = co_await std::move(lectura);
    co_return docs;
}

QByteArray ListaDocumentosScreen::generarInforme(const std::vector<Documento> &docs,
                                                 const QString &empresa,
                                                 const QString &titulo) const {
    return generarDocumentosListaPdf(docs, empresa, tipo_, titulo, momentoActual());
}

// --- the card -------------------------------------------------------------------------

// --- the detail sheet ---------------------------------------------------------------------

// --- the collection sheet -------------------------------------------------------------------

}  // namespace qx
