/*
 * Lets the user pick one of 16 colours for the company's documents, shows a sample invoice
 * rendered with it, and saves it to the configuration. The chosen colour lives in color_;
 * refrescarColor copies it to the swatches and the bar, and generarPreview renders the PDF. Each
 * render carries a number taken from ronda_, and one that finds a newer number there drops its
 * result. A choice stays on this screen until guardar writes it to the repository and then to the
 * session's configuration.
 */
#include "features/opciones/diseno_facturas_screen.h"

#include "core/platform/fuentes.h"
#include "core/util/tareas.h"
#include "features/opciones/piezas_opciones.h"
#include "shared/printing/documento_pdf.h"
#include "shared/repositories/config_repository.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"
#include "shared/widgets/visor_pdf.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qx {

// One preset swatch: a rounded square of its colour; the chosen one has a frame in the
// text colour, a soft shadow of its own colour and a white check mark.
class MuestraColor : public QAbstractButton {
public:
    MuestraColor(QColor color, QWidget *parent) : QAbstractButton(parent), color_(color) {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(44, 44);
        setToolTip(QString::fromStdString(DisenoFacturasScreen::toHex(color)));
    }
    QColor color() const { return color_; }
    bool marcada() const { return marcada_; }
    // An unchanged state returns early, which spares a repaint when refrescarColor goes over the
    // whole palette. The state is also published as a dynamic property.
    void setMarcada(bool si) {
        if (si == marcada_) return;
        marcada_ = si;
        setProperty("marcada", si);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The 4-pixel inset leaves a 36-pixel square inside the 44-pixel widget. That margin is
        // needed by the shadow, which spans 0.5 to 43.5 across and 2 to 44 down, and by the outer
        // half of the frame.
        const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
        // The shadow is painted first so that the swatch covers all of it but the rim.
        if (marcada_) {
            p.setPen(Qt::NoPen);
            p.setBrush(conOpacidad(color_, 0.30));
            p.drawRoundedRect(r.adjusted(-3.5, -2, 3.5, 4), 12, 12);
        }
        p.setBrush(color_);
        if (marcada_)
            p.setPen(QPen(QXTheme::de(this).colores().onSurface, 2.5));
        else
            p.setPen(Qt::NoPen);
        p.drawRoundedRect(r, 9, 9);
        if (marcada_) {
            QPen trazo(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            p.setPen(trazo);
            const QPointF c = r.center();
            // With the centre at (22, 22), the check mark runs through (15, 22), (20, 27) and (30,
            // 16).
            p.drawPolyline(QPolygonF()
                           << c + QPointF(-7, 0) << c + QPointF(-2, 5) << c + QPointF(8, -6));
        }
    }

private:
    QColor color_;
    bool marcada_ = false;
};

// The array size is matched by the loop in construirPanel and by its grid of four columns.
const std::array<QRgb, 16> &DisenoFacturasScreen::paleta() {
    static const std::array<QRgb, 16> colores{0xFF7864C8, 0xFF1A916E, 0xFF0891B2, 0xFFE8533A,
                                              0xFF0D9488, 0xFF6366F1, 0xFFEC4899, 0xFF9333EA,
                                              0xFFB07D04, 0xFF64748B, 0xFF0EA5E9, 0xFF16A34A,
                                              0xFFDC2626, 0xFF292524, 0xFF1D4ED8, 0xFF059669};
    return colores;
}

// The same value as the first palette entry, so a company without a stored colour sees that swatch
// marked.
QColor DisenoFacturasScreen::colorPorDefecto() { return QColor::fromRgb(0xFF7864C8); }

// Reads a stored colour with or without the leading #. Missing, empty or unparsable text gives the
// default colour, and so does a signed number.
QColor DisenoFacturasScreen::fromHex(const std::optional<std::string> &texto) {
    if (!texto || texto->empty()) return colorPorDefecto();
    QString t = QString::fromStdString(*texto);
    if (t.startsWith(QLatin1Char('#'))) t.remove(0, 1);
    bool ok = false;
    const qulonglong n = t.toULongLong(&ok, 16);
    if (!ok || t.isEmpty() || t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-')))
        return colorPorDefecto();
    // Only the low 24 bits count and the result is opaque: FF1A916E and 1A916E give the same
    // colour.
    return QColor::fromRgb(QRgb(0xFF000000u | (n & 0xFFFFFFu)));
}

// The alpha is masked off and the number padded to six digits, so 0x0891B2 becomes #0891B2 and
// keeps its leading zero. fromHex reads the result back to the same colour.
std::string DisenoFacturasScreen::toHex(const QColor &color) {
    return QStringLiteral("#%1")
        .arg(color.rgb() & 0xFFFFFFu, 6, 16, QLatin1Char('0'))
        .toUpper()
        .toStdString();
}

Documento DisenoFacturasScreen::documentoMuestra() {
    Documento d;
    d.id = "__preview__";
    d.tipo = TipoDocumento::factura;
    d.numero = "F-2024/001";
    d.serie = "F";
    d.numeroCorrelativo = 1;
    // A fixed date keeps the sample the same whatever day it is rendered.
    d.fecha = QDateTime(QDate(2024, 6, 15), QTime(0, 0));
    d.clienteId = "__preview_cliente__";
    d.clienteNombre = "EMPRESA CLIENTE EJEMPLO SL";
    d.clienteNif = "B87654321";
    d.clienteDireccion = "C/ Gran Vía, 1, 28013, Madrid, Madrid";
    LineaDocumento a;
    a.productoId = "__p1__";
    a.nombre = "Servicio profesional";
    a.descripcion = "Descripción del servicio prestado";
    a.precio = 250.0;
    a.cantidad = 2;
    a.descuento = 0;
    a.iva = 21;
    a.unidad = "ud.";
    // The second line starts as a copy, so it shares the 21 % rate, the zero discount and the
    // unit; the fields that differ are replaced below.
    LineaDocumento b = a;
    b.productoId = "__p2__";
    b.nombre = "Material empleado";
    b.descripcion = std::nullopt;
    b.precio = 120.0;
    b.cantidad = 3;
    d.lineas = {a, b};
    // The totals are written by hand and must follow the lines: 2 × 250 + 3 × 120 = 860, 21 % of
    // that is 180.6, and the sum is 1040.6.
    d.subtotal = 860;
    d.totalIva = 180.6;
    d.total = 1040.6;
    d.convertido = false;
    d.estadoCobro = EstadoCobro::pendiente;
    d.montoCobrado = 0;
    d.verifactu.esPrimera = false;
    d.verifactu.estadoEnvio = EstadoEnvio::noAplica;
    d.verifactu.esRectificativa = false;
    d.verifactu.bloqueada = false;
    return d;
}

DisenoFacturasScreen::DisenoFacturasScreen(ContextoApp &app, QWidget *parent)
    : QWidget(parent), app_(app) {
    setObjectName(QStringLiteral("DisenoFacturasScreen"));
    // Starts from the colour in the session's configuration, before the panel and the first
    // preview need it.
    color_ = fromHex(app_.sesion.tenantConfig.value().colorDocumentos);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    QAbstractButton *atras =
        opciones::barraSuperior(v, app, QStringLiteral("Diseño de documentos"));
    // The save button joins the top bar by way of the back button's parent, whose layout takes it
    // as the last item.
    guardar_ = new QPushButton(QStringLiteral("Guardar"), atras->parentWidget());
    guardar_->setObjectName(QStringLiteral("botonGuardar"));
    guardar_->setMinimumWidth(110);
    auto *dentro = new QHBoxLayout(guardar_);
    dentro->setContentsMargins(0, 0, 0, 0);
    anilloGuardar_ = new IndicadorCircular(16, guardar_);
    anilloGuardar_->setColor(Qt::white);
    anilloGuardar_->hide();
    dentro->addWidget(anilloGuardar_, 0, Qt::AlignCenter);
    atras->parentWidget()->layout()->addWidget(guardar_);
    connect(guardar_, &QPushButton::clicked, this, [this] { sinEsperar(guardar()); });

    auto *fila = new QHBoxLayout;
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(0);
    fila->addWidget(construirPanel());
    auto *regla = new QFrame(this);
    regla->setProperty("qxDivisor", true);
    regla->setFixedWidth(1);
    fila->addWidget(regla);
    fila->addWidget(construirPreview(), 1);
    v->addLayout(fila, 1);
    // Both calls need the panel and the preview already built: the first writes to the swatches
    // and the bar, the second switches the pages of vista_.
    refrescarColor();
    sinEsperar(generarPreview(++ronda_));
}

QWidget *DisenoFacturasScreen::construirPanel() {
    auto *scroll = crearDesplazamiento(nullptr, this);
    scroll->setFixedWidth(230);
    auto *panel = new QWidget;
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(16, 18, 16, 18);
    v->setSpacing(10);
    auto *titulo =
        new EtiquetaTema(QStringLiteral("Color corporativo"), EtiquetaTema::texto(), panel);
    titulo->setFont(fuenteTitulo(16, 700));
    v->addWidget(titulo);
    auto *nota = new EtiquetaTema(QStringLiteral("Aplica a facturas, presupuestos,\nalbaranes y "
                                                 "todos los documentos."),
                                  EtiquetaTema::secundario(), panel);
    nota->setFont(fuenteTexto(12));
    v->addWidget(nota);
    auto *rejilla = new QGridLayout;
    rejilla->setSpacing(2);  // the swatches' own 4-pixel margins make the 10 between them
    // The swatches fill the grid row by row: i = 6 is muestra_7, in row 1 and column 2. Four of 44
    // pixels with gaps of 2 take 182 of the 198 pixels left between the panel's margins.
    for (int i = 0; i < 16; ++i) {
        auto *m = new MuestraColor(QColor::fromRgb(paleta()[i]), panel);
        m->setObjectName(QStringLiteral("muestra_%1").arg(i + 1));
        connect(m, &QAbstractButton::clicked, this, [this, m] { elegirColor(m->color()); });
        muestras_[i] = m;
        rejilla->addWidget(m, i / 4, i % 4);
    }
    v->addLayout(rejilla);
    barra_ = new QLabel(panel);
    barra_->setObjectName(QStringLiteral("barraColor"));
    barra_->setFixedHeight(44);
    barra_->setAlignment(Qt::AlignCenter);
    barra_->setFont(fuente(familias::dmMono, 15, 700));
    v->addSpacing(4);
    v->addWidget(barra_);
    auto *pie =
        new EtiquetaTema(QStringLiteral("La vista previa se actualiza\nal cambiar el color."),
                         EtiquetaTema::secundario(), panel);
    pie->setAlignment(Qt::AlignCenter);
    pie->setFont(fuenteTexto(12));
    v->addWidget(pie);
    v->addStretch();
    scroll->setWidget(panel);
    return scroll;
}

QWidget *DisenoFacturasScreen::construirPreview() {
    vista_ = new QStackedWidget(this);
    vista_->setObjectName(QStringLiteral("vistaPreview"));
    auto *carga = new QWidget(vista_);
    carga->setObjectName(QStringLiteral("cargandoPreview"));
    auto *c = new QVBoxLayout(carga);
    c->addWidget(new IndicadorCircular(32, carga), 0, Qt::AlignCenter);
    // The spinner must be the first page added, because generarPreview selects it by index 0.
    vista_->addWidget(carga);
    error_ = new QLabel(vista_);
    error_->setObjectName(QStringLiteral("errorPreview"));
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);
    error_->setMargin(24);
    vista_->addWidget(error_);
    OpcionesVisorPdf opciones;
    opciones.paginasSeguidas = true;
    opciones.espacioEntrePaginas = 16;
    opciones.margen = 24;
    pdfView_ = crearVisorPdf(opciones, vista_);
    pdfView_->setObjectName(QStringLiteral("vistaPdf"));
    vista_->addWidget(pdfView_);
    return vista_;
}

int DisenoFacturasScreen::paginasPreview() const { return paginasEnVisorPdf(pdfView_); }

QString DisenoFacturasScreen::errorPreview() const {
    // The label keeps its text after a later render succeeds, so the message counts only while its
    // page is the one showing.
    return vista_->currentWidget() == error_ ? error_->text() : QString();
}

void DisenoFacturasScreen::refrescarColor() {
    // A stored colour outside the palette marks no swatch; the bar still shows it.
    for (MuestraColor *m : muestras_) m->setMarcada(m->color().rgba() == color_.rgba());
    barra_->setText(QString::fromStdString(toHex(color_)));
    barra_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: "
                                         "10px; }")
                              .arg(color_.name(), textoSobre(color_).name()));
}

void DisenoFacturasScreen::elegirColor(const QColor &color) {
    // Forced opaque, so that the comparisons of full rgba values here and in refrescarColor depend
    // on the colour alone.
    const QColor nuevo = QColor::fromRgb(color.rgb() | 0xFF000000u);
    if (nuevo.rgba() == color_.rgba()) return;
    color_ = nuevo;
    refrescarColor();
    // Raising the counter before the call makes any render still waiting see a number other than
    // its own.
    sinEsperar(generarPreview(++ronda_));
}

QCoro::Task<void> DisenoFacturasScreen::generarPreview(int ronda) {
    QPointer<DisenoFacturasScreen> yo(this);
    generando_ = true;
    pdf_.clear();
    vista_->setCurrentIndex(0);
    // The spinner is drawn before the sample, which is laid out on this thread; a later
    // colour chosen meanwhile, or the screen's end, supersedes this one before any work.
    const bool cumplida = co_await esperarSalvoCorte(std::chrono::milliseconds(0), &finPreview_);
    // The pointer is tested before ronda_, which is a member and can't be read once the screen is
    // gone.
    if (!cumplida || !yo || ronda != ronda_) co_return;
    TenantConfig::Cambios k;
    k.colorDocumentos = toHex(color_);
    // The preview uses a copy of the configuration with the chosen colour, so an unsaved choice
    // never reaches the session.
    const TenantConfig config = app_.sesion.tenantConfig.value().copyWith(k);
    // This shared pointer keeps the logo source alive across the wait, since generar receives only
    // a raw pointer.
    const std::shared_ptr<FuenteLogos> logos = app_.impresion.logos;
    QByteArray bytes;
    QString fallo;
    try {
        bytes = co_await DocumentoPdf::generar(documentoMuestra(), config, logos.get());
    } catch (const std::exception &e) {
        fallo = QString::fromUtf8(e.what());
    }
    // Success and failure both pass this check, so an outdated render shows neither its pages nor
    // its error. It leaves generando_ set, because the newer render is still to finish and will
    // clear it.
    if (!yo || ronda != ronda_) co_return;
    generando_ = false;
    // Counts finished renders, failed ones included; superseded ones are left out.
    ++generadas_;
    if (!fallo.isEmpty()) {
        error_->setText(fallo);
        vista_->setCurrentWidget(error_);
        // pdf_ stays empty after a failure, as it was cleared at the start.
        co_return;
    }
    pdf_ = bytes;
    mostrarEnVisorPdf(pdfView_, pdf_);
    vista_->setCurrentWidget(pdfView_);
}

void DisenoFacturasScreen::marcarGuardando(bool si) {
    guardando_ = si;
    guardar_->setEnabled(!si);
    guardar_->setText(si ? QString() : QStringLiteral("Guardar"));
    anilloGuardar_->setVisible(si);
}

QCoro::Task<void> DisenoFacturasScreen::guardar() {
    if (guardando_) co_return;
    QPointer<DisenoFacturasScreen> yo(this);
    // Taken as a local because app_ belongs to the screen, which may be closed before the write
    // ends, while the session still has to be updated.
    ContextoApp &app = app_;
    marcarGuardando(true);
    // The colour and the company are fixed before the wait. A swatch clicked during the save
    // changes the preview but not the value being stored.
    const std::string hex = toHex(color_);
    const std::string empresa = app.sesion.empresaId.value();
    try {
        Json valores = Json::object();
        valores["color_documentos"] = hex;
        ConfigRepository config = app.repositorios.config(empresa);
        co_await config.actualizar(std::move(valores));
    } catch (const std::exception &e) {
        if (!yo) co_return;
        mostrarAviso(this, QStringLiteral("Error al guardar: ") + QString::fromUtf8(e.what()),
                     4000);
        marcarGuardando(false);
        co_return;
    }
    // If the company was switched during the write, the session now holds another company's
    // configuration and must not take this colour. Otherwise the copy is made from the current
    // configuration, so changes that arrived meanwhile are kept.
    if (app.sesion.empresaId.value() == empresa) {
        TenantConfig::Cambios k;
        k.colorDocumentos = hex;
        app.sesion.tenantConfig = app.sesion.tenantConfig.value().copyWith(k);
    }
    // Tested only after the session update, so closing the screen during the save still leaves the
    // session with the new colour.
    if (!yo) co_return;
    marcarGuardando(false);
    mostrarAviso(this, QStringLiteral("Diseño guardado correctamente"), 4000);
}

}  // namespace qx
