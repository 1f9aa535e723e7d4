#include "features/listados/lista_documentos_screen.h"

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
#include "shared/widgets/desplazamiento_paginado.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/exportacion.h"
#include "shared/widgets/filtro_periodo.h"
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

namespace {

QWidget *filaCaptionValor(const QString &caption, const QString &valor, QWidget *padre,
                          bool grande = false) {
    auto *w = new QWidget(padre);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 2, 0, 2);
    h->addWidget(crearEtiqueta(caption, w, grande ? 16 : 13, grande ? 800 : 400));
    h->addStretch();
    h->addWidget(crearEtiqueta(valor, w, grande ? 16 : 13, grande ? 800 : 600));
    return w;
}

}  // namespace

// --- the screen -------------------------------------------------------------------------

namespace {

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

    tarjetas_ = new ListaTarjetas(
        scroll_, [this](int fila, QWidget *padre) { return crearTarjeta(fila, padre); },
        lista_->parentWidget());
    tarjetas_->fijarEspaciado(lista_->spacing());
    lista_->addWidget(tarjetas_);
    lista_->addStretch();
    connect(controlador_, &ListadoControlador::paginaAnadida, this, [this] { anadirTarjetas(); });
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { quizaCargarMas(); });
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { quizaCargarMas(); });
    pintar();
}

void ListaDocumentosScreen::recargar() {
    std::optional<std::string> serie;
    if (series_->serie()) serie = series_->serie()->toStdString();
    sinEsperar(controlador_->cargarPrimera(filtro_->filtro().limites(), std::move(serie),
                                           buscador_->text().trimmed().toStdString()));
}

std::vector<Documento> ListaDocumentosScreen::filtrados() const {
    return controlador_->documentos();
}

QString ListaDocumentosScreen::tituloFiltro() const {
    QString t = filtro_->filtro().leyenda();
    if (!t.isEmpty()) t[0] = t[0].toUpper();
    if (series_->serie()) t += QStringLiteral(" · Serie ") + *series_->serie();
    return t;
}

void ListaDocumentosScreen::pintarLista() {
    if (controlador_->cargando()) return;
    tarjetas_->vaciar();
    if (controlador_->documentos().empty()) {
        mostrar(Vista::vacia);
        return;
    }
    anadirTarjetas();
    mostrar(Vista::lista);
}

void ListaDocumentosScreen::quizaCargarMas() {
    if (!controlador_->hayMas() || controlador_->cargando() || controlador_->cargandoMas() ||
        pintando_ || vista() != Vista::lista)
        return;
    if (pideSiguientePagina(scroll_)) sinEsperar(controlador_->cargarMas());
}

QWidget *ListaDocumentosScreen::crearTarjeta(int fila, QWidget *padre) {
    const Documento &d = controlador_->documentos()[size_t(fila)];
    auto *tarjeta = new TarjetaDocumento(d, color_, padre);
    connect(tarjeta, &TarjetaDocumento::abrir, this, [this, d] { abrirDetalle(d); });
    connect(tarjeta, &TarjetaDocumento::imprimir, this, [this, d] { imprimir(d); });
    connect(tarjeta, &TarjetaDocumento::editar, this, [this, d] {
        app_.router.push(rutas::con(rutas::kDocumento, QString::fromStdString(d.id)));
    });
    connect(tarjeta, &TarjetaDocumento::cobro, this, [this, d] { abrirCobro(d); });
    return tarjeta;
}

void ListaDocumentosScreen::anadirTarjetas() {
    // No page is read while the cards are being made (a scroll signal on the way).
    const QScopedValueRollback<bool> pintando(pintando_, true);
    tarjetas_->fijarFilas(int(controlador_->documentos().size()));
    // A page that does not fill the screen brings the next one.
    QTimer::singleShot(0, this, [this] { quizaCargarMas(); });
}

void ListaDocumentosScreen::abrirDetalle(const Documento &d) {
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
    if (!acciones_.imprimir) return;
    QPointer<ListaDocumentosScreen> yo(this);
    auto tarea = [](QPointer<ListaDocumentosScreen> yo, AccionesListado acciones,
                    Documento d) -> QCoro::Task<void> {
        QString error, ruta;
        try {
            QCoro::Task<QString> impresion = acciones.imprimir(yo.data(), std::move(d));
            ruta = co_await std::move(impresion);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        if (yo && !error.isEmpty())
            mostrarAviso(yo, QStringLiteral("Error al imprimir: ") + error, 4000);
        else if (yo && !ruta.isEmpty())
            avisarPdfGuardado(yo, ruta);
    };
    sinEsperar(tarea(yo, acciones_, d));
}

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

TarjetaDocumento::TarjetaDocumento(const Documento &d, const QColor &color, QWidget *parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("tarjeta_") + QString::fromStdString(d.numero));
    setProperty("qxCard", true);
    const QXTheme &t = QXTheme::de(this);
    const QColor texto = t.colores().onSurface;
    const bool dim = d.convertido;
    if (dim)
        setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3;"
                                     " border-radius: 14px; }")
                          .arg(objectName(), rgba(texto, 0.04), rgba(t.colores().outline, 0.5)));
    const QColor acento = dim ? QColor(0x9CA3AF) : color;
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *zona = new ZonaPulsable(this);
    zona->setObjectName(QStringLiteral("zonaTarjeta"));
    zona->setCursor(Qt::PointingHandCursor);
    connect(zona, &ZonaPulsable::pulsada, this, &TarjetaDocumento::abrir);
    auto *h = new QHBoxLayout(zona);
    h->setContentsMargins(14, 10, 14, 10);
    h->setSpacing(10);
    h->addWidget(insignia(QString::fromStdString(d.numero), acento, zona, 12));
    auto *centro = new QVBoxLayout;
    centro->setSpacing(2);
    auto *nombre = crearEtiqueta(
        QString::fromStdString(d.clienteNombre), zona, 14, 600,
        dim ? QStringLiteral("color: %1;").arg(t.colores().onSurfaceVariant.name()) : QString());
    centro->addWidget(nombre);
    auto *fila = new QHBoxLayout;
    fila->setSpacing(6);
    fila->addWidget(
        crearEtiqueta(QStringLiteral("📅 ") + formatearFecha(d.fecha), zona, 12, 400,
                      QStringLiteral("color: %1;").arg(t.colores().onSurfaceVariant.name())));
    if (dim) {
        auto *tag = crearEtiqueta(
            QStringLiteral("Convertido"), zona, 10, 700,
            QStringLiteral("color: %1; background: %2; border-radius: 6px;"
                           " padding: 1px 6px;")
                .arg(t.colores().onSurfaceVariant.name(), rgba(t.colores().onSurface, 0.06)));
        tag->setObjectName(QStringLiteral("etiquetaConvertido"));
        fila->addWidget(tag);
    }
    fila->addStretch();
    centro->addLayout(fila);
    h->addLayout(centro, 1);
    auto *derecha = new QVBoxLayout;
    derecha->setSpacing(2);
    auto *total = crearEtiqueta(
        formatearMoneda(d.total), zona, 15, 800,
        dim ? QStringLiteral("color: %1;").arg(t.colores().onSurfaceVariant.name()) : QString());
    total->setAlignment(Qt::AlignRight);
    derecha->addWidget(total);
    if (!d.lineas.empty()) {
        auto *n = crearEtiqueta(
            contado(qsizetype(d.lineas.size()), QStringLiteral("línea"), QStringLiteral("líneas")),
            zona, 11, 400, QStringLiteral("color: %1;").arg(t.colores().onSurfaceVariant.name()));
        n->setAlignment(Qt::AlignRight);
        derecha->addWidget(n);
    }
    h->addLayout(derecha);
    auto *lapiz = new QLabel(zona);
    lapiz->setPixmap(icono(Icono::Lapiz, conOpacidad(texto, 0.3), 16).pixmap(16));
    h->addWidget(lapiz);
    v->addWidget(zona);
    v->addWidget(divisor(this));

    auto *acciones = new QHBoxLayout;
    acciones->setContentsMargins(8, 4, 12, 4);
    auto *imprimir = botonTexto(QStringLiteral("Imprimir PDF"), color, this);
    imprimir->setObjectName(QStringLiteral("imprimirTarjeta"));
    imprimir->setIcon(iconoPdf(color));
    connect(imprimir, &QPushButton::clicked, this, &TarjetaDocumento::imprimir);
    auto *editar = botonTexto(QStringLiteral("Editar"), color, this);
    editar->setObjectName(QStringLiteral("editarTarjeta"));
    editar->setIcon(icono(Icono::Lapiz, color, 16));
    connect(editar, &QPushButton::clicked, this, &TarjetaDocumento::editar);
    acciones->addWidget(imprimir);
    acciones->addWidget(editar);
    acciones->addStretch();
    if (d.tipo == TipoDocumento::factura && d.estadoCobro != EstadoCobro::devuelta) {
        const QColor c = colorEstado(d.estadoCobro);
        const bool tocable = d.estadoCobro != EstadoCobro::cobrado;
        auto *badge = new QPushButton(
            etiquetaEstado(d.estadoCobro) + (tocable ? QStringLiteral("  ✎") : QString()), this);
        badge->setObjectName(QStringLiteral("insigniaCobro"));
        badge->setEnabled(tocable);
        badge->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: %2; border: none;"
                           " border-radius: 10px; padding: 3px 10px;"
                           " font-weight: 700; font-size: 12px; }")
                .arg(
                    legibleSobre(c, pintadoSobre(t.colores().surface, conOpacidad(c, 0.12))).name(),
                    rgba(c, 0.12)));
        connect(badge, &QPushButton::clicked, this, &TarjetaDocumento::cobro);
        acciones->addWidget(badge);
    }
    v->addLayout(acciones);
}

// --- the detail sheet ---------------------------------------------------------------------

DetalleDocumentoSheet::DetalleDocumentoSheet(const Documento &d, const QColor &color, bool cobrable,
                                             QWidget *parent)
    : DialogoRedondeado(parent, 18, true) {
    setObjectName(QStringLiteral("detalleDocumento"));
    const QXTheme &t = QXTheme::de(this);
    auto *c = contenido();
    auto *cab = new QHBoxLayout;
    cab->addWidget(insignia(QString::fromStdString(d.numero), color, this, 13));
    auto *cliente = new QVBoxLayout;
    cliente->addWidget(crearEtiqueta(QString::fromStdString(d.clienteNombre), this, 15, 700));
    if (d.clienteNif && !d.clienteNif->empty())
        cliente->addWidget(
            crearEtiqueta(QString::fromStdString(*d.clienteNif), this, 12, 400,
                          QStringLiteral("color: %1;").arg(t.colores().onSurfaceVariant.name())));
    cab->addLayout(cliente, 1);
    cab->addWidget(
        crearEtiqueta(formatearFecha(d.fecha), this, 12, 400,
                      QStringLiteral("color: %1;").arg(t.colores().onSurfaceVariant.name())));
    c->addLayout(cab);
    c->addWidget(divisor(this));

    auto [scroll, cuerpo, v] = listado::cuerpoHoja(this, parent, 640, 0.65, 150, 6);
    if (!d.lineas.empty()) {
        v->addWidget(
            crearEtiqueta(QStringLiteral("Líneas"), cuerpo, 12, 800,
                          QStringLiteral("color: %1;").arg(t.colores().onSurfaceVariant.name())));
        for (const LineaDocumento &l : d.lineas) {
            auto *fila = new QHBoxLayout;
            auto *izq = new QVBoxLayout;
            izq->addWidget(crearEtiqueta(QString::fromStdString(l.nombre), cuerpo, 13, 600));
            if (l.descripcion && !l.descripcion->empty())
                izq->addWidget(crearEtiqueta(
                    QString::fromStdString(*l.descripcion), cuerpo, 11, 400,
                    QStringLiteral("color: %1;").arg(t.colores().onSurfaceVariant.name())));
            fila->addLayout(izq, 1);
            const double totalLinea =
                l.precio * l.cantidad * (1 - l.descuento / 100) * (1 + l.iva / 100);
            auto *der = new QVBoxLayout;
            auto *uds = crearEtiqueta(
                cantidadSimple(l.cantidad) + QStringLiteral(" × ") + formatearMoneda(l.precio),
                cuerpo, 12, 400,
                QStringLiteral("color: %1;").arg(t.colores().onSurfaceVariant.name()));
            uds->setAlignment(Qt::AlignRight);
            der->addWidget(uds);
            auto *tot = crearEtiqueta(formatearMoneda(totalLinea), cuerpo, 13, 700);
            tot->setAlignment(Qt::AlignRight);
            der->addWidget(tot);
            fila->addLayout(der);
            v->addLayout(fila);
        }
        v->addWidget(divisor(cuerpo));
    }
    v->addWidget(
        filaCaptionValor(QStringLiteral("Base imponible"), formatearMoneda(d.subtotal), cuerpo));
    v->addWidget(filaCaptionValor(QStringLiteral("IVA"), formatearMoneda(d.totalIva), cuerpo));
    v->addWidget(divisor(cuerpo));
    v->addWidget(filaCaptionValor(QStringLiteral("TOTAL"), formatearMoneda(d.total), cuerpo, true));
    if (d.observaciones && !d.observaciones->empty()) {
        v->addWidget(
            crearEtiqueta(QStringLiteral("Observaciones"), cuerpo, 12, 800,
                          QStringLiteral("color: %1;").arg(t.colores().onSurfaceVariant.name())));
        auto *obs = crearEtiqueta(QString::fromStdString(*d.observaciones), cuerpo, 13);
        obs->setWordWrap(true);
        v->addWidget(obs);
    }
    if (d.tipo == TipoDocumento::factura && d.estadoCobro != EstadoCobro::devuelta) {
        const QColor ce = colorEstado(d.estadoCobro);
        auto *resumen = new ZonaPulsable(cuerpo);
        resumen->setObjectName(QStringLiteral("resumenCobro"));
        resumen->setAttribute(Qt::WA_StyledBackground, true);
        resumen->setStyleSheet(QStringLiteral("QWidget#resumenCobro { background: %1;"
                                              " border-radius: 10px; }")
                                   .arg(rgba(ce, 0.1)));
        auto *rh = new QHBoxLayout(resumen);
        auto *rv = new QVBoxLayout;
        const QString textoEstado =
            QStringLiteral("color: %1;").arg(textoSobreTinte(ce, 0.1).name());
        rv->addWidget(crearEtiqueta(etiquetaEstado(d.estadoCobro), resumen, 13, 700, textoEstado));
        if (d.estadoCobro != EstadoCobro::pendiente) {
            QString linea = d.metodoCobro ? etiquetaMetodo(*d.metodoCobro) : QString();
            linea += QStringLiteral("  ·  ");
            if (d.fechaCobro) linea += formatearFecha(*d.fechaCobro);
            rv->addWidget(crearEtiqueta(
                linea, resumen, 12, 400,
                QStringLiteral("color: %1;").arg(t.colores().onSurfaceVariant.name())));
        }
        rh->addLayout(rv, 1);
        rh->addWidget(crearEtiqueta(
            d.estadoCobro == EstadoCobro::cobrado ? QStringLiteral("🔒") : QStringLiteral("✎"),
            resumen, 14, 700,
            QStringLiteral("color: %1;").arg(legibleSobre(ce, tinteSobre(ce, 0.1), 6.5).name())));
        if (cobrable) connect(resumen, &ZonaPulsable::pulsada, this, &DetalleDocumentoSheet::cobro);
        v->addWidget(resumen);
    }
    v->addStretch();
    scroll->setWidget(cuerpo);
    c->addWidget(scroll, 1);
    auto *botones = new QHBoxLayout;
    auto *imprimir = new QPushButton(QStringLiteral("Imprimir PDF"), this);
    imprimir->setObjectName(QStringLiteral("imprimirDetalle"));
    imprimir->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %2;"
                                           " border: 1px solid %1; border-radius: 10px;"
                                           " padding: 8px; font-weight: 700; }")
                                .arg(color.name(), textoSobreSuperficie(color).name()));
    connect(imprimir, &QPushButton::clicked, this, &DetalleDocumentoSheet::imprimir);
    auto *editar = new QPushButton(QStringLiteral("Editar"), this);
    editar->setObjectName(QStringLiteral("editarDetalle"));
    rellenarBoton(editar, color);
    connect(editar, &QPushButton::clicked, this, &DetalleDocumentoSheet::editar);
    botones->addWidget(imprimir);
    botones->addWidget(editar);
    c->addLayout(botones);
}

// --- the collection sheet -------------------------------------------------------------------

CobroSheet::CobroSheet(const Documento &d, ListadoControlador &controlador, QWidget *parent)
    : DialogoRedondeado(parent, 18, true), doc_(d), controlador_(controlador),
      estado_(d.estadoCobro), metodo_(d.metodoCobro.value_or("efectivo")),
      fecha_(d.fechaCobro.value_or(momentoActual())) {
    setObjectName(QStringLiteral("hojaCobro"));
    setMinimumWidth(460);
    auto *c = contenido();
    c->addWidget(crearEtiqueta(QStringLiteral("Registrar cobro"), this, 17, 800));
    c->addWidget(crearEtiqueta(
        QString::fromStdString(d.numero) + QStringLiteral("  ·  Total: ") +
            formatearNumero(d.total) + QStringLiteral(" €"),
        this, 13, 400,
        QStringLiteral("color: %1;").arg(QXTheme::de(this).colores().onSurfaceVariant.name())));
    c->addWidget(crearEtiqueta(QStringLiteral("Estado de cobro"), this, 12, 800));
    auto *estados = new QHBoxLayout;
    for (EstadoCobro e : {EstadoCobro::pendiente, EstadoCobro::parcial, EstadoCobro::cobrado}) {
        auto *b = crearChip(etiquetaEstado(e), this, colorEstado(e), e == estado_);
        b->setObjectName(QStringLiteral("estado_") + QString::fromUtf8(texto(e).data()));
        connect(b, &QPushButton::clicked, this, [this, e] {
            estado_ = e;
            pintar();
        });
        chipsEstado_.emplace_back(e, b);
        estados->addWidget(b);
    }
    estados->addStretch();
    c->addLayout(estados);

    detalle_ = new QWidget(this);
    auto *dv = new QVBoxLayout(detalle_);
    dv->setContentsMargins(0, 0, 0, 0);
    dv->addWidget(crearEtiqueta(QStringLiteral("Importe cobrado"), detalle_, 12, 800));
    importe_ = new QLineEdit(detalle_);
    importe_->setObjectName(QStringLiteral("importeCobro"));
    importe_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    importe_->setText(formatearNumero(d.montoCobrado > 0 ? d.montoCobrado : d.total));
    auto *fila = new QHBoxLayout;
    fila->addWidget(importe_, 1);
    fila->addWidget(crearEtiqueta(QStringLiteral("€"), detalle_, 14, 700));
    dv->addLayout(fila);
    dv->addWidget(crearEtiqueta(QStringLiteral("Método de pago"), detalle_, 12, 800));
    auto *metodos = new QHBoxLayout;
    for (const char *m : {"efectivo", "tarjeta", "transferencia"}) {
        auto *b = crearChip(etiquetaMetodo(m), detalle_, QColor(0xE8533A), metodo_ == m);
        b->setObjectName(QStringLiteral("metodo_") + QString::fromLatin1(m));
        const std::string clave = m;
        connect(b, &QPushButton::clicked, this, [this, clave] {
            metodo_ = clave;
            pintar();
        });
        chipsMetodo_.emplace_back(clave, b);
        metodos->addWidget(b);
    }
    metodos->addStretch();
    dv->addLayout(metodos);
    dv->addWidget(crearEtiqueta(QStringLiteral("Fecha de cobro"), detalle_, 12, 800));
    fechaEdit_ = new QDateEdit(fecha_.toLocalTime().date(), detalle_);
    fechaEdit_->setObjectName(QStringLiteral("fechaCobro"));
    fechaEdit_->setCalendarPopup(true);
    fechaEdit_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    fechaEdit_->setMinimumDate(QDate(2020, 1, 1));
    fechaEdit_->setMaximumDate(momentoActual().toLocalTime().date().addDays(365));
    connect(fechaEdit_, &QDateEdit::dateChanged, this,
            [this](const QDate &dia) { fecha_ = QDateTime(dia, fecha_.toLocalTime().time()); });
    dv->addWidget(fechaEdit_);
    c->addWidget(detalle_);

    auto *botones = new QHBoxLayout;
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("cancelarCobro"));
    cancelar->setProperty("qxVariante", QStringLiteral("tenue"));
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    guardar_ = new QPushButton(QStringLiteral("Guardar"), this);
    guardar_->setObjectName(QStringLiteral("guardarCobro"));
    connect(guardar_, &QPushButton::clicked, this, [this] { sinEsperar(guardarCobro()); });
    botones->addWidget(cancelar);
    botones->addWidget(guardar_);
    c->addLayout(botones);
    pintar();
}

void CobroSheet::pintar() {
    for (auto &[e, b] : chipsEstado_) b->setChecked(e == estado_);
    for (auto &[m, b] : chipsMetodo_) b->setChecked(m == metodo_);
    detalle_->setVisible(estado_ != EstadoCobro::pendiente);
    guardar_->setEnabled(!guardando_);
    guardar_->setText(guardando_ ? QStringLiteral("Guardando…") : QStringLiteral("Guardar"));
    adjustSize();
}

QCoro::Task<void> CobroSheet::guardarCobro() {
    if (guardando_) co_return;
    QPointer<CobroSheet> yo(this);
    guardando_ = true;
    pintar();
    QString error;
    const QString prefijo = QStringLiteral("Error al guardar: ");
    const QString importe = importe_->text();
    auto tarea =
        controlador_.registrarCobro(doc_, estado_, importe, fecha_, metodo_, prefijo, &error);
    const std::optional<documentos::Cobro> hecho = co_await std::move(tarea);
    if (!yo) co_return;
    if (hecho) {
        accept();
        co_return;
    }
    guardando_ = false;
    pintar();
    mostrarAviso(this, error, 4000);
}

}  // namespace qx
