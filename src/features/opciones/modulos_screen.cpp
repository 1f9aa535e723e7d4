/*
 * Builds the page that switches a company's optional modules on and off and activates VERI*FACTU
 * billing. The module switches and table counters change a working copy of the settings; a save
 * writes that copy to the config row and then into the session, and a second copy of the last
 * saved values tells whether there are unsaved changes. The VERI*FACTU card and the certificate
 * line are filled by two separate reads started from the constructor, and are redrawn from members
 * each time their data changes. Saving and activating share one busy flag, so neither starts while
 * the other runs. The coroutines hold a QPointer to the page and check it after a wait before
 * touching any widget or member.
 */
#include "features/opciones/modulos_screen.h"

#include "core/util/fechas.h"
#include "core/util/tareas.h"
#include "features/comun/texto_legible.h"
#include "features/opciones/piezas_opciones.h"
#include "features/verifactu/dialog_certificado.h"
#include "sesion/router/rutas.h"
#include "shared/services/verifactu/verifactu_modelos.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/interruptor.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace qx {

namespace {

// Green marks the switches and the active state, amber the warning boxes, and red and blue tell
// the production chip from the preproduction one.
const QColor kAcentoModulos(0xE8, 0x53, 0x3A);
const QColor kVerdeModulos(0x1A, 0x91, 0x6E);
const QColor kAmbarModulos(0xB0, 0x7D, 0x04);
const QColor kAzul(0x1A, 0x73, 0xE8);
const QColor kRojoModulos(0xD3, 0x2F, 0x2F);

// A row: title and subtitle at the left, the switch at the right.
Interruptor *filaInterruptor(QVBoxLayout *caja, const QString &nombre, const QString &titulo,
                             const QString &subtitulo, bool valor, QWidget *padre) {
    // The text column takes the stretch, so the switch stays at the right edge whatever the length
    // of the titles.
    auto *fila = new QHBoxLayout;
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    auto *t = new QLabel(titulo, padre);
    t->setStyleSheet(QStringLiteral("font-weight: 600;"));
    textos->addWidget(t);
    textos->addWidget(crearEtiquetaTenue(subtitulo, padre));
    fila->addLayout(textos, 1);
    auto *s = new Interruptor(kVerdeModulos, padre);
    s->setObjectName(nombre);
    // The value is set before the caller connects its slot, so filling in the initial state does
    // not run the handler.
    s->setChecked(valor);
    fila->addWidget(s, 0, Qt::AlignVCenter);
    caja->addLayout(fila);
    return s;
}

// A round stepper button: a radius of 18 on a 36 by 36 square gives a circle. Without the zero
// padding, padding from the theme could leave no room for the 18px sign.
QPushButton *botonPaso(const QString &texto, const QString &nombre, QWidget *padre) {
    auto *b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    b->setFixedSize(36, 36);
    b->setStyleSheet(QStringLiteral("QPushButton { padding: 0; border-radius: 18px; font-size: "
                                    "18px; font-weight: 700; }"));
    return b;
}

// A box tinted with `color` holding an icon and a text.
QFrame *cajaAviso(const QString &texto, const QColor &color, Icono icono, QWidget *padre) {
    auto *f = new QFrame(padre);
    f->setObjectName(QStringLiteral("cajaAviso"));
    // The rule is tied to the object name because QLabel is itself a QFrame: a plain QFrame
    // selector would also draw the border round the text inside. HexArgb keeps the alpha in the
    // colour name; the default format drops it and would paint a solid box.
    f->setStyleSheet(QStringLiteral("QFrame#cajaAviso { background: %1; border: 1px solid %2; "
                                    "border-radius: 10px; }")
                         .arg(conOpacidad(color, 0.10).name(QColor::HexArgb),
                              conOpacidad(color, 0.35).name(QColor::HexArgb)));
    auto *h = new QHBoxLayout(f);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(10);
    h->addWidget(vistaIcono(icono, color, 18, f, 1.8), 0, Qt::AlignTop);
    auto *l = new QLabel(texto, f);
    l->setWordWrap(true);
    // The text colour is worked out against the 10% tint as it looks over the theme's surface, not
    // against the bare colour, since the label itself has a transparent background.
    const QColor tinte =
        pintadoSobre(QXTheme::de(padre).colores().surface, conOpacidad(color, 0.10));
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; background: transparent;")
                         .arg(legibleSobre(color.darker(115), tinte).name()));
    h->addWidget(l, 1);
    return f;
}

// Any value other than "produccion", an empty one included, reads as preproduction.
QString nombreEntorno(const std::string &entorno) {
    return entorno == "produccion" ? QStringLiteral("Producción AEAT")
                                   : QStringLiteral("Preproducción AEAT");
}

// One of the two environment chips. They are not in an exclusive button group: a click flips just
// the clicked chip, and the redraw that elegirEntorno asks for builds the pair again with the
// right one checked. With `activo` false the chip still shows whether it is chosen but takes no
// clicks.
QPushButton *chipEntorno(const QString &texto, const QString &nombre, bool elegido, bool produccion,
                         bool activo, QWidget *padre) {
    auto *b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    b->setCheckable(true);
    b->setChecked(elegido);
    b->setEnabled(activo);
    const QColor c = produccion ? kRojoModulos : kAzul;
    b->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: palette(text); border: 1px "
                       "solid palette(mid); border-radius: 16px; padding: 6px 14px; "
                       "font-weight: 400; }"
                       "QPushButton:checked { background: %1; color: %3; border: 1px solid %2; "
                       "font-weight: 700; }"
                       "QPushButton:disabled { color: palette(placeholder-text); }"
                       "QPushButton:checked:disabled { color: %3; }")
            .arg(conOpacidad(c, 0.14).name(QColor::HexArgb), c.name(),
                 textoSobreTinte(c, 0.14).name()));
    // Chosen, its text is bold: its width is the bold text's whichever is chosen.
    b->ensurePolished();
    QFont negrita = b->font();
    negrita.setWeight(QFont::Bold);
    // Repeats the style sheet above: 14px of padding and 1px of border on both sides, 28 + 2 = 30.
    // A bold text 90px wide therefore gives a minimum of 90 + 30 + 2 = 122. If the padding or
    // border changes there, this has to change too.
    constexpr int kRellenoYBorde = 2 * 14 + 2 * 1;
    b->setMinimumWidth(QFontMetrics(negrita).horizontalAdvance(texto) + kRellenoYBorde + 2);
    return b;
}

// The confirmation of the activation: yes only for "Activar VERI*FACTU".
QCoro::Task<bool> confirmar(QWidget *contexto, std::string entorno) {
    // Held by QPointer because the dialog's parent is the window, which may be destroyed while the
    // coroutine waits; the pointer is then null and the final deleteLater is skipped.
    QPointer<DialogRedondeado> d =
        new DialogRedondeado(contexto ? contexto->window() : nullptr, 16, true);
    d->setObjectName(QStringLiteral("dialogoActivarVerifactu"));
    auto *col = d->contenido();
    col->setSpacing(12);
    auto *cab = new QHBoxLayout;
    cab->addWidget(crearInsignia(QStringLiteral("VERI*FACTU"), kAcentoModulos, d));
    auto *titulo = new QLabel(QStringLiteral("Activar"), d);
    titulo->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    cab->addWidget(titulo);
    cab->addStretch(1);
    col->addLayout(cab);
    col->addWidget(cajaAviso(
        QStringLiteral("Una vez activado no podrá desactivarse hasta el fin del año natural."),
        kAmbarModulos, Icono::AvisoTriangulo, d));
    auto *texto = new QLabel(QStringLiteral("Todas las facturas emitidas quedarán firmadas con "
                                            "hash SHA-256 encadenado según el RD 1007/2023.\n\n"
                                            "Entorno seleccionado: ") +
                                 nombreEntorno(entorno),
                             d);
    texto->setWordWrap(true);
    texto->setMinimumWidth(380);
    col->addWidget(texto);
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), d);
    cancelar->setObjectName(QStringLiteral("botonCancelarActivar"));
    cancelar->setProperty("qxVariante", QStringLiteral("tenue"));
    // With autoDefault off on both buttons, QDialog does not pick one of them by itself as the
    // button that Enter presses, which matters for a step that cannot be undone at will.
    cancelar->setAutoDefault(false);
    auto *activar = new QPushButton(QStringLiteral("Activar VERI*FACTU"), d);
    activar->setObjectName(QStringLiteral("botonActivarVerifactu"));
    activar->setAutoDefault(false);
    filaPie(col, d, cancelar, activar);
    QObject::connect(activar, &QPushButton::clicked, d, &QDialog::accept);
    d->abrir();
    // Suspends until the dialog closes. Any result other than Accepted counts as a no.
    const int r = co_await esperarCierre(QPointer<QDialog>(d.data()));
    if (d) d->deleteLater();
    co_return r == QDialog::Accepted;
}

}  // namespace

ModulosScreen::ModulosScreen(ContextoApp &app, QWidget *parent) : QWidget(parent), app_(app) {
    setObjectName(QStringLiteral("ModulosScreen"));
    const TenantConfig c = app_.sesion.tenantConfig.value();
    // The values are matched to the fields of Estado by position. The two table counts have the
    // same type, so swapping them would compile and silently exchange interior and terrace.
    estado_ = {c.moduloControlHorario, c.tpvMesas, c.mesasInterior, c.mesasTerraza,
               c.tpvCodigoBusqueda};
    // The baseline for detecting changes. It moves on only when a save succeeds, in guardarEstado.
    guardado_ = estado_;
    // The guard gets two callbacks: one compares the working copy with the baseline, so a switch
    // turned on and off again counts as no change; the other saves and reports whether it worked.
    // VERI*FACTU is outside this comparison because its activation is stored at once, not with the
    // save button.
    new GuardaCambios(
        this, [this] { return estado_ != guardado_; }, [this] { return guardarEstado(); },
        QStringLiteral("los módulos"));

    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    QAbstractButton *atras = opciones::barraSuperior(raiz, app_, QStringLiteral("Módulos"));
    // The bar is reached through its back button, as the helper returns nothing else. If the bar's
    // layout were not horizontal the cast would give null and the save button would not be placed
    // in it.
    auto *barra = qobject_cast<QHBoxLayout *>(atras->parentWidget()->layout());
    anilloGuardar_ = new IndicadorCircular(16, atras->parentWidget());
    anilloGuardar_->setColor(Qt::white);
    anilloGuardar_->hide();
    guardar_ = new QPushButton(QStringLiteral("Guardar"), atras->parentWidget());
    guardar_->setObjectName(QStringLiteral("botonGuardar"));
    // Adding the ring to this layout makes it a child of the button, centred where the text goes.
    // marcarOcupado then swaps the text for the ring.
    auto *dentroBoton = new QHBoxLayout(guardar_);
    dentroBoton->setContentsMargins(0, 0, 0, 0);
    dentroBoton->addWidget(anilloGuardar_, 0, Qt::AlignCenter);
    connect(guardar_, &QPushButton::clicked, this, [this] { sinEsperar(guardar()); });
    if (barra) barra->addWidget(guardar_);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *contenido = new QWidget(scroll);
    auto *lista = new QVBoxLayout(contenido);
    lista->setContentsMargins(20, 16, 20, 24);
    lista->setSpacing(10);
    const QString estiloSeccion = QStringLiteral("color: %1; letter-spacing: 0.5px;")
                                      .arg(QXTheme::de(this).colores().primaryTexto.name());
    const auto seccion = [&](const QString &titulo) {
        lista->addWidget(crearEtiqueta(titulo.toUpper(), contenido, 12, 700, estiloSeccion));
    };
    seccion(QStringLiteral("Gestión"));
    lista->addWidget(construirGestion());
    lista->addSpacing(8);
    seccion(QStringLiteral("TPV"));
    lista->addWidget(construirTpv());
    lista->addSpacing(8);
    seccion(QStringLiteral("VERI*FACTU"));
    lista->addWidget(construirVerifactu());
    lista->addSpacing(8);
    seccion(QStringLiteral("Sistema"));
    lista->addWidget(construirSistema());
    lista->addStretch(1);
    opciones::centrarFormulario(scroll, contenido);
    raiz->addWidget(scroll, 1);

    // These need the widgets made by the construir methods above, so they must stay after them.
    refrescarMesas();
    refrescarVerifactu();
    // The two reads run side by side without being waited for, so the page appears at once and a
    // failure in one does not stop the other.
    sinEsperar(cargarVerifactu());
    sinEsperar(cargarCertificado());
    // The version as the platform gives it, once the page is up; dropped with the page.
    QTimer::singleShot(0, this, [this] {
        const QString v = QCoreApplication::applicationVersion();
        version_ = v.isEmpty() ? QString::fromLatin1(kVersionRespaldo) : v;
        textoVersion_->setText(QStringLiteral("Versión ") + version_);
        // The activation needs a version, so the switch stays disabled until this has run. The
        // timer and the state read may finish in either order; each redraws the card, and the
        // later one enables the switch if it is allowed.
        refrescarVerifactu();
    });
}

QWidget *ModulosScreen::construirGestion() {
    QVBoxLayout *d = nullptr;
    QFrame *f = opciones::tarjeta(this, &d);
    auto *s = filaInterruptor(
        d, QStringLiteral("switchControlHorario"), QStringLiteral("Control Horario"),
        QStringLiteral("Fichajes y control de turnos"), estado_.controlHorario, f);
    // Changes the working copy alone; nothing is stored until guardarEstado runs.
    connect(s, &QAbstractButton::toggled, this, [this](bool v) { estado_.controlHorario = v; });
    return f;
}

QWidget *ModulosScreen::construirTpv() {
    QVBoxLayout *d = nullptr;
    QFrame *f = opciones::tarjeta(this, &d);
    auto *mesas = filaInterruptor(d, QStringLiteral("switchMesas"), QStringLiteral("Mesas"),
                                  QStringLiteral("Gestión de mesas y comandas"), estado_.mesas, f);
    connect(mesas, &QAbstractButton::toggled, this, [this](bool v) {
        // Turning tables off hides the counters but keeps their numbers, which are still saved, so
        // turning them on again brings the same counts back.
        estado_.mesas = v;
        refrescarMesas();
    });
    pasos_ = new QWidget(f);
    auto *fila = new QHBoxLayout(pasos_);
    fila->setContentsMargins(0, 4, 0, 4);
    fila->setSpacing(24);
    // Each entry holds a pointer to the counted field and the address of the label member to fill,
    // so one loop builds both steppers and sets numInterior_ and numTerraza_. The object names are
    // also used by refrescarMesas to find the minus buttons.
    const struct {
        const char *etiqueta, *menos, *mas;
        std::int64_t ModulosScreen::Estado::*valor;
        QLabel **numero;
    } pasos[] = {
        {"Interior", "menosInterior", "masInterior", &Estado::mesasInterior, &numInterior_},
        {"Terraza", "menosTerraza", "masTerraza", &Estado::mesasTerraza, &numTerraza_}};
    for (const auto &p : pasos) {
        auto *h = new QHBoxLayout;
        h->setSpacing(8);
        h->addWidget(new QLabel(QString::fromLatin1(p.etiqueta), pasos_));
        h->addStretch(1);
        auto *menos = botonPaso(QStringLiteral("−"), QString::fromLatin1(p.menos), pasos_);
        *p.numero = new QLabel(pasos_);
        (*p.numero)->setMinimumWidth(28);
        (*p.numero)->setAlignment(Qt::AlignCenter);
        (*p.numero)->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px;"));
        auto *mas = botonPaso(QStringLiteral("+"), QString::fromLatin1(p.mas), pasos_);
        h->addWidget(menos);
        h->addWidget(*p.numero);
        h->addWidget(mas);
        // Copied so that the slots can capture it by value: the table is local to this method and
        // is gone by the time a button is clicked.
        const auto campo = p.valor;
        connect(menos, &QPushButton::clicked, this, [this, campo] {
            // Stops at zero: from 1 a click gives 0 and the redraw disables the button. The test
            // keeps the count from going negative even if a click came through at 0.
            if (estado_.*campo > 0) --(estado_.*campo);
            refrescarMesas();
        });
        connect(mas, &QPushButton::clicked, this, [this, campo] {
            ++(estado_.*campo);
            refrescarMesas();
        });
        fila->addLayout(h, 1);
    }
    d->addWidget(pasos_);
    d->addWidget(opciones::divisor(f));
    auto *codigo =
        filaInterruptor(d, QStringLiteral("switchCodigo"), QStringLiteral("Búsqueda por código"),
                        QStringLiteral("Campo para escanear/escribir código de producto"),
                        estado_.codigoBusqueda, f);
    connect(codigo, &QAbstractButton::toggled, this,
            [this](bool v) { estado_.codigoBusqueda = v; });
    return f;
}

// Redraws the counters from the working copy. Call it after any change to the tables switch or the
// counts. The names looked up here must match those in construirTpv.
void ModulosScreen::refrescarMesas() {
    pasos_->setVisible(estado_.mesas);
    numInterior_->setText(QString::number(estado_.mesasInterior));
    numTerraza_->setText(QString::number(estado_.mesasTerraza));
    control<QPushButton>(QStringLiteral("menosInterior"))->setEnabled(estado_.mesasInterior > 0);
    control<QPushButton>(QStringLiteral("menosTerraza"))->setEnabled(estado_.mesasTerraza > 0);
}

QWidget *ModulosScreen::construirVerifactu() {
    auto *w = new QWidget(this);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    // The ring and the card take turns: refrescarVerifactu shows the ring while the state is being
    // read and the card afterwards.
    cargaVf_ = new IndicadorCircular(24, w);
    v->addWidget(cargaVf_, 0, Qt::AlignHCenter);
    tarjetaVf_ = new QFrame(w);
    tarjetaVf_->setObjectName(QStringLiteral("tarjetaVerifactu"));
    auto *tv = new QVBoxLayout(tarjetaVf_);
    tv->setContentsMargins(16, 14, 16, 14);
    tv->setSpacing(10);
    auto *cab = new QHBoxLayout;
    etiquetaVf_ = new QLabel(QStringLiteral("VERI*FACTU"), tarjetaVf_);
    cab->addWidget(etiquetaVf_);
    cab->addStretch(1);
    switchVf_ = new Interruptor(kVerdeModulos, tarjetaVf_);
    switchVf_->setObjectName(QStringLiteral("switchVerifactu"));
    // Uses clicked rather than toggled because setChecked does not emit clicked. The redraws set
    // the switch from code, and with toggled they could open the confirmation by themselves.
    connect(switchVf_, &QAbstractButton::clicked, this, [this] {
        // The switch shows the stored state; turning it on asks first.
        switchVf_->setChecked(vf_.activo);
        if (activacionOfrecida()) sinEsperar(confirmarActivacion());
    });
    cab->addWidget(switchVf_);
    tv->addLayout(cab);
    // Kept apart from the header so that refrescarVerifactu can empty and refill the body while
    // the tag and the switch stay in place.
    cuerpoVf_ = new QVBoxLayout;
    cuerpoVf_->setSpacing(10);
    tv->addLayout(cuerpoVf_);
    v->addWidget(tarjetaVf_);

    // The company's certificate for the submissions.
    QVBoxLayout *dc = nullptr;
    // This card is outside tarjetaVf_, so it is visible while the VERI*FACTU state is still
    // loading.
    QFrame *cert = opciones::tarjeta(w, &dc);
    auto *fila = new QHBoxLayout;
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    auto *t = new QLabel(QStringLiteral("Certificado de la empresa"), cert);
    t->setStyleSheet(QStringLiteral("font-weight: 600;"));
    textos->addWidget(t);
    textoCertificado_ = crearEtiquetaTenue(QStringLiteral("Comprobando…"), cert);
    textoCertificado_->setObjectName(QStringLiteral("textoCertificado"));
    textos->addWidget(textoCertificado_);
    fila->addLayout(textos, 1);
    auto *boton = new QPushButton(QStringLiteral("Cargar certificado"), cert);
    boton->setObjectName(QStringLiteral("botonCertificado"));
    connect(boton, &QPushButton::clicked, this, [this] { sinEsperar(cargarCertificadoNuevo()); });
    fila->addWidget(boton, 0, Qt::AlignVCenter);
    dc->addLayout(fila);
    v->addWidget(cert);
    return w;
}

// The one test for whether activation may start. The state must have been read and be inactive,
// since a failed read says nothing about what is stored; the version must be known because activar
// sends it; and no save or activation may be running. It decides whether the switch is enabled and
// is checked again before and after the confirmation.
bool ModulosScreen::activacionOfrecida() const {
    return !cargando_ && lecturaOk_ && !vf_.activo && !version_.isEmpty() && !ocupado_;
}

// Rebuilds the card from vf_, entorno_, cargando_, lecturaOk_, version_ and ocupado_. Whoever
// changes one of these has to call it, directly or through marcarOcupado, or the card and the
// switch go on showing the old state.
void ModulosScreen::refrescarVerifactu() {
    cargaVf_->setVisible(cargando_);
    tarjetaVf_->setVisible(!cargando_);
    const QColor borde = vf_.activo ? kVerdeModulos : QXTheme::de(this).colores().outline;
    tarjetaVf_->setStyleSheet(
        QStringLiteral("QFrame#tarjetaVerifactu { background: palette(base); border: %1px solid "
                       "%2; border-radius: 14px; }")
            .arg(vf_.activo ? 2 : 1)
            .arg(borde.name()));
    const QColor colorTag = vf_.activo ? kVerdeModulos : kAcentoModulos;
    const QColor fondoTag = conOpacidad(colorTag, 0.14);
    etiquetaVf_->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 2px 8px; "
                       "font-size: 11px; font-weight: 700;")
            .arg(colorTag.name(), fondoTag.name(QColor::HexArgb)));
    switchVf_->setChecked(vf_.activo);
    switchVf_->setEnabled(activacionOfrecida());
    // The body is emptied before the loading test, so a redraw never adds a second set of widgets
    // and the body stays empty while loading.
    vaciar(cuerpoVf_);
    if (cargando_) return;
    QWidget *padre = tarjetaVf_;
    // The short view needs the activation date. An active company without one goes on to the
    // general view below, with the chips disabled.
    if (vf_.activo && vf_.fechaActivacion) {
        auto *fila = new QHBoxLayout;
        fila->addWidget(vistaIcono(Icono::MarcaCirculo, kVerdeModulos, 20, padre));
        auto *desde = new QLabel(
            QStringLiteral("Activo desde ") + formatearFecha(*vf_.fechaActivacion), padre);
        desde->setObjectName(QStringLiteral("textoActivoDesde"));
        desde->setStyleSheet(
            QStringLiteral("color: %1; font-weight: 700;")
                .arg(legibleSobre(kVerdeModulos,
                                  QXTheme::de(padre).colores().surfaceContainerHighest)
                         .name()));
        fila->addWidget(desde, 1);
        cuerpoVf_->addLayout(fila);
        cuerpoVf_->addWidget(
            crearEtiquetaTenue(QStringLiteral("Entorno: ") + nombreEntorno(vf_.entorno), padre));
        return;
    }
    auto *desc = new QLabel(
        QStringLiteral("Sistema de facturación verificable según RD 1007/2023. Una vez activado, "
                       "todas las facturas se firmarán con hash SHA-256 encadenado."),
        padre);
    desc->setWordWrap(true);
    cuerpoVf_->addWidget(desc);
    cuerpoVf_->addWidget(crearEtiquetaTenue(QStringLiteral("Entorno de envío:"), padre));
    // The chips react only when the state is known and not active. After a failed read they are
    // shown disabled, with a note under them.
    const bool reacciona = !vf_.activo && lecturaOk_;
    // Once active, the environment shown is the stored one; before that, it is the choice made on
    // this page.
    const std::string &actual = vf_.activo ? vf_.entorno : entorno_;
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const auto &[texto, nombre, valor, prod] :
         {std::tuple{"Preproducción", "chipPreproduccion", "preproduccion", false},
          std::tuple{"Producción", "chipProduccion", "produccion", true}}) {
        QPushButton *chip = chipEntorno(QString::fromUtf8(texto), QString::fromLatin1(nombre),
                                        actual == valor, prod, reacciona, padre);
        // An owned string for the slot to capture, which stays valid after the loop's temporary
        // list is gone.
        const std::string v = valor;
        connect(chip, &QPushButton::clicked, this, [this, v] { elegirEntorno(v); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    cuerpoVf_->addLayout(chips);
    cuerpoVf_->addWidget(cajaAviso(QStringLiteral("Una vez activado no puede desactivarse hasta "
                                                  "el fin del año natural (RD 1007/2023)."),
                                   kAmbarModulos, Icono::Candado, padre));
    if (!lecturaOk_) {
        auto *aviso =
            crearEtiquetaTenue(QStringLiteral("No se pudo comprobar el estado de VERI*FACTU. "
                                              "Vuelve a abrir esta pantalla para activarlo."),
                               padre);
        aviso->setObjectName(QStringLiteral("avisoLecturaVerifactu"));
        cuerpoVf_->addWidget(aviso);
    }
}

// Keeps the choice in memory; it reaches the service only when activar sends it. The field is set
// before the redraw because the redraw reads it to decide which chip is checked.
void ModulosScreen::elegirEntorno(const std::string &entorno) {
    if (vf_.activo || !lecturaOk_) return;
    entorno_ = entorno;
    refrescarVerifactu();
}

QCoro::Task<void> ModulosScreen::cargarVerifactu() {
    QPointer<ModulosScreen> yo(this);
    ActivacionVerifactuService s =
        app_.repositorios.activacionVerifactu(app_.sesion.empresaId.value());
    // The result goes into locals first. The page may be gone when the read returns, so the
    // members are written only after the check on `yo`.
    EstadoVerifactu e;
    bool ok = false;
    try {
        e = co_await s.leerEstado();
        ok = true;
    } catch (const std::exception &) {
        // Shown as the inactive view, without the activation.
    }
    if (!yo) co_return;
    if (ok) {
        // The stored environment becomes the preselected chip. On failure both members keep their
        // values and lecturaOk_ blocks the activation.
        vf_ = e;
        entorno_ = e.entorno;
    }
    lecturaOk_ = ok;
    // Cleared on success and on failure alike; otherwise a failed read would leave the ring
    // turning for good.
    cargando_ = false;
    refrescarVerifactu();
}

// Keeps a failed read apart from a company without a certificate: the first clears
// certificadoLeido_, the second leaves it set with an empty certificado_. refrescarCertificado has
// a different text for each.
QCoro::Task<void> ModulosScreen::cargarCertificado() {
    QPointer<ModulosScreen> yo(this);
    ActivacionVerifactuService s =
        app_.repositorios.activacionVerifactu(app_.sesion.empresaId.value());
    std::optional<DatosCertificado> datos;
    bool ok = true;
    try {
        datos = co_await s.leerCertificado();
    } catch (const std::exception &) {
        ok = false;
    }
    if (!yo) co_return;
    certificadoLeido_ = ok;
    certificado_ = datos;
    refrescarCertificado();
}

void ModulosScreen::refrescarCertificado() {
    // Tested first because certificado_ is also empty after a failed read, and that must not be
    // shown as having no certificate.
    if (!certificadoLeido_) {
        textoCertificado_->setText(QStringLiteral("No se pudo comprobar el certificado"));
        return;
    }
    if (!certificado_) {
        textoCertificado_->setText(
            QStringLiteral("Sin certificado: los registros no se pueden enviar a la AEAT"));
        return;
    }
    const QString hasta = formatearFecha(certificado_->caducidad);
    // The validity test comes first because an unset QDateTime can compare as earlier than now and
    // would be reported as expired.
    const bool caducado = certificado_->caducidad.isValid() &&
                          certificado_->caducidad < QDateTime::currentDateTimeUtc();
    textoCertificado_->setText(
        certificado_->titular + QStringLiteral(" · ") +
        (caducado ? QStringLiteral("caducó el ") : QStringLiteral("válido hasta el ")) + hasta);
}

QCoro::Task<void> ModulosScreen::cargarCertificadoNuevo() {
    QPointer<ModulosScreen> yo(this);
    const auto datos = co_await cargarCertificadoEmpresa(app_, this);
    // An empty result leaves the line as it was.
    if (!yo || !datos) co_return;
    // The returned data is shown without a new read. Marking it as read also replaces the failure
    // text if the first read had failed.
    certificado_ = datos;
    certificadoLeido_ = true;
    refrescarCertificado();
    mostrarAviso(this, QStringLiteral("Certificado guardado"), 4000);
}

QWidget *ModulosScreen::construirSistema() {
    QVBoxLayout *d = nullptr;
    QFrame *f = opciones::tarjeta(this, &d);
    const QColor tenue = QXTheme::de(this).colores().onSurfaceVariant;
    auto *fila = new QHBoxLayout;
    fila->setSpacing(12);
    fila->addWidget(vistaIcono(Icono::Informacion, tenue, 22, f));
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    auto *nombre = new QLabel(QString::fromLatin1(ActivacionVerifactuService::sistemaNombre), f);
    nombre->setStyleSheet(QStringLiteral("font-weight: 600;"));
    textos->addWidget(nombre);
    // Dots hold the place until the timer set in the constructor writes the version.
    textoVersion_ =
        crearEtiquetaTenue(QStringLiteral("Versión ") + QStringLiteral("\u00B7\u00B7\u00B7"), f);
    textoVersion_->setObjectName(QStringLiteral("textoVersion"));
    textos->addWidget(textoVersion_);
    fila->addLayout(textos, 1);
    d->addLayout(fila);
    d->addWidget(opciones::divisor(f));

    // A button used as a whole row: it has no text of its own, just a layout with an icon and
    // labels. QLabel lets mouse presses through to its parent, so a click on the titles still
    // reaches the button.
    auto *decl = new QPushButton(f);
    decl->setObjectName(QStringLiteral("filaDeclaracion"));
    decl->setFlat(true);
    decl->setCursor(Qt::PointingHandCursor);
    decl->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: palette(text); "
                       "padding: 4px 0; text-align: left; }"
                       "QPushButton:hover { background: transparent; }"));
    auto *h = new QHBoxLayout(decl);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(12);
    h->addWidget(vistaIcono(Icono::Mazo, tenue, 22, decl));
    auto *td = new QVBoxLayout;
    td->setSpacing(2);
    auto *titulo = new QLabel(QStringLiteral("Declaración Responsable"), decl);
    titulo->setStyleSheet(QStringLiteral("font-weight: 600; background: transparent;"));
    td->addWidget(titulo);
    td->addWidget(
        crearEtiquetaTenue(QStringLiteral("Sistema VERI*FACTU — Art. 15 RD 1007/2023"), decl));
    h->addLayout(td, 1);
    h->addWidget(new VistaIcono(
        [](QPainter &p, const QRectF &r, const QColor &c) { pintarIcono(p, Icono::Chevron, r, c); },
        tenue, 18, decl));
    // QPushButton takes its size hint from its own text and icon, both empty here, and not from
    // the layout inside it. Without this minimum the row could be squeezed shorter than its two
    // lines.
    decl->setMinimumHeight(52);
    connect(decl, &QPushButton::clicked, this,
            [this] { app_.router.push(QString(rutas::kOpcionesDeclaracionResponsable)); });
    d->addWidget(decl);
    return f;
}

// Shared by guardarEstado and activar. The VERI*FACTU card is redrawn as well because
// activacionOfrecida depends on this flag, so the switch is disabled during a save and looked at
// again when it ends.
void ModulosScreen::marcarOcupado(bool si) {
    ocupado_ = si;
    guardar_->setEnabled(!si);
    guardar_->setText(si ? QString() : QStringLiteral("Guardar"));
    anilloGuardar_->setVisible(si);
    refrescarVerifactu();
}

// Entry for the save button. The result can be dropped because guardarEstado has already shown the
// notice for success or failure.
QCoro::Task<void> ModulosScreen::guardar() { co_await guardarEstado(); }

// Returns true once the row is stored, even if the page was closed meanwhile. A call during
// another save or an activation returns false and writes nothing.
QCoro::Task<bool> ModulosScreen::guardarEstado() {
    if (ocupado_) co_return false;
    QPointer<ModulosScreen> yo(this);
    bool guardado = false;
    // The context, the values and the company are taken before the first wait, so the session can
    // still be updated after the page is gone, without going through `this`.
    ContextoApp &app = app_;
    const Estado e = estado_;
    const std::string empresa = app.sesion.empresaId.value();
    marcarOcupado(true);
    try {
        Json valores = Json::object();
        valores["modulo_control_horario"] = e.controlHorario;
        valores["tpv_mesas"] = e.mesas;
        valores["mesas_interior"] = e.mesasInterior;
        valores["mesas_terraza"] = e.mesasTerraza;
        valores["tpv_codigo_busqueda"] = e.codigoBusqueda;
        ConfigRepository config = app.repositorios.config(empresa);
        co_await config.actualizar(std::move(valores));
        // The user may have changed company during the write. The session then holds another
        // company's settings, which must not receive these values.
        if (app.sesion.empresaId.value() == empresa) {
            TenantConfig::Cambios k;
            k.moduloControlHorario = e.controlHorario;
            k.tpvCodigoBusqueda = e.codigoBusqueda;
            k.tpvMesas = e.mesas;
            k.mesasInterior = e.mesasInterior;
            k.mesasTerraza = e.mesasTerraza;
            // Applies the five fields to the settings as they are now, not to the copy read in the
            // constructor, so other settings changed since then are kept. It runs after the write,
            // so a failed write leaves the session as it was.
            app.sesion.tenantConfig = app.sesion.tenantConfig.value().copyWith(k);
        }
        guardado = true;
        if (yo) {
            // The baseline is what was sent, not the current working copy. If 4 interior tables
            // were sent and the user pressed plus during the wait, the baseline is 4 and the copy
            // 5, so the page still counts as changed.
            guardado_ = e;
            mostrarAviso(this, QStringLiteral("Configuración guardada"), 4000);
        }
    } catch (const std::exception &ex) {
        if (yo)
            mostrarAviso(this, QStringLiteral("Error al guardar: ") + QString::fromUtf8(ex.what()),
                         4000);
    }
    // Placed after the try block so that success and failure both release the save button and the
    // switch.
    if (yo) marcarOcupado(false);
    co_return guardado;
}

QCoro::Task<void> ModulosScreen::confirmarActivacion() {
    if (!activacionOfrecida()) co_return;
    QPointer<ModulosScreen> yo(this);
    const bool si = co_await confirmar(this, entorno_);
    // Asked again because things may have changed while the dialog was open. No wait lies between
    // this test and the busy mark at the start of activar, so nothing else can start in between.
    if (!yo || !si || !activacionOfrecida()) co_return;
    co_await activar();
}

// Runs the activation without asking; confirmarActivacion is what does the asking and the checks.
// The busy mark goes on before the service is called and comes off at the end if the page still
// exists.
QCoro::Task<void> ModulosScreen::activar() {
    QPointer<ModulosScreen> yo(this);
    marcarOcupado(true);
    // Supplies the producer's tax number and name where the settings leave them empty. Each is
    // decided separately, so one may come from the settings and the other from the defaults.
    const SifConfig porDefecto;
    ActivacionVerifactuService::Activacion datos;
    datos.entorno = entorno_;
    datos.version = version_.toStdString();
    datos.productorNif = app_.ajustes.productorNif.isEmpty()
                             ? porDefecto.productorNif
                             : app_.ajustes.productorNif.toStdString();
    datos.productorNombre = app_.ajustes.productorNombre.isEmpty()
                                ? porDefecto.productorNombre
                                : app_.ajustes.productorNombre.toStdString();
    ActivacionVerifactuService s =
        app_.repositorios.activacionVerifactu(app_.sesion.empresaId.value());
    try {
        const auto r = co_await s.activar(std::move(datos));
        if (!yo) co_return;
        // Takes the state the service returns instead of assuming the one requested: if the
        // company was already active, its stored environment may differ from the chosen chip.
        vf_ = r.estado;
        entorno_ = r.estado.entorno;
        mostrarAviso(this,
                     r.yaEstabaActiva
                         ? QStringLiteral("VERI*FACTU ya estaba activado en esta empresa")
                         : QStringLiteral("VERI*FACTU activado correctamente"),
                     4000);
    } catch (const std::exception &e) {
        if (!yo) co_return;
        mostrarAviso(this,
                     QStringLiteral("Error al activar VERI*FACTU: ") + QString::fromUtf8(e.what()),
                     4000);
    }
    // Comes after vf_ is updated, so this redraw already sees the active state and does not offer
    // the activation again. After a failure vf_ is still inactive and the switch becomes available
    // for another try.
    marcarOcupado(false);
}

}  // namespace qx
