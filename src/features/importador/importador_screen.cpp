/*
 * Leads the user through the data import on one screen. `paso_` is the whole position: 0 is the
 * welcome, 1 to kPasosImportacion are the import steps, and one more is the summary. Each step
 * reports back through avanzar, which stores its result text under the step's key and moves
 * forward; mostrarPaso then adjusts the header and swaps a newly built view into the scroll area.
 * The summary is made from the stored texts, so their wording matters. Leaving goes through a
 * dialog awaited in a coroutine.
 */
#include "features/importador/importador_screen.h"

#include "core/platform/fuentes.h"
#include "features/importador/piezas_importador.h"
#include "sesion/router/rutas.h"
#include "shared/widgets/barra_superior.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/qx_theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace qx {

namespace {

// The result text itself carries the outcome: a leading "✓" or exactly "Omitido" is good, and
// anything else, an empty text included, counts as a failure. filaResumen tests the same marks, so
// change both together.
bool resultadoBueno(const QString &r) {
    return r.startsWith(QStringLiteral("✓")) || r == QStringLiteral("Omitido");
}

QWidget *filaResumen(const InfoPaso &p, const QString &texto, QWidget *parent) {
    const QXTheme &t = QXTheme::de(parent);
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("filaResumen"));
    auto *fila = new QHBoxLayout(w);
    fila->setContentsMargins(0, 4, 0, 4);
    fila->setSpacing(10);
    fila->addWidget(tileIcono(p.icono, p.color, 30, w), 0, Qt::AlignTop);
    // Starts as a failure, so a text without a known mark is shown as an error. A skipped step
    // gets a neutral look here although resultadoBueno accepts it.
    QColor color = t.colores().error;
    Icono estado = Icono::AvisoTriangulo;
    if (texto == QStringLiteral("Omitido")) {
        color = t.colores().onSurfaceVariant;
        estado = Icono::Prohibido;
    } else if (texto.startsWith(QStringLiteral("✓"))) {
        color = colores_importador::verde;
        estado = Icono::MarcaCirculo;
    }
    fila->addWidget(textoImportador(texto, 13, 500, color, w), 1);
    fila->addWidget(vistaIcono(estado, color, 18, w), 0, Qt::AlignTop);
    return w;
}

}  // namespace

ImportadorScreen::ImportadorScreen(ContextoApp &app, AccionesImportador acciones, QWidget *parent)
    : QWidget(parent), app_(app), acciones_(std::move(acciones)) {
    setObjectName(QStringLiteral("ImportadorScreen"));
    setProperty("titulo", QStringLiteral("Importador de datos"));
    setAutoFillBackground(true);
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    // The order matters: mostrarPaso uses the header label, the bar's box and the scroll area, so
    // all three must exist before the first step is shown.
    construirCabecera(raiz);
    desliz_ = crearDesplazamiento(nullptr, this, Desplazamiento::libre);
    desliz_->setObjectName(QStringLiteral("contenidoImportador"));
    raiz->addWidget(desliz_, 1);
    mostrarPaso();
}

void ImportadorScreen::construirCabecera(QVBoxLayout *raiz) {
    // Leaving asks first: what was imported stays.
    auto *cab = new BarraSuperior(this);
    // The task that confirmarSalir returns is dropped on purpose of the void callback: a QCoro
    // task starts at once and runs to its end without being held.
    cab->botonTexto(
        QStringLiteral("Cancelar"), QStringLiteral("cancelarImportador"),
        [this] { confirmarSalir(); }, Icono::Cerrar);
    cab->fila()->addStretch(1);
    derecha_ = cab->insignia(QStringLiteral("cabeceraDerecha"));
    cab->colocar(raiz, false);
    // Only an empty box for now; mostrarPaso puts the progress bar in it at the first import step.
    barra_ = new QWidget(this);
    auto *filaBarra = new QVBoxLayout(barra_);
    filaBarra->setContentsMargins(24, 4, 24, 4);
    raiz->addWidget(barra_);
}

void ImportadorScreen::avanzar(const QString &clave, const std::optional<QString> &resultado) {
    // Stored before moving on, because the next view may be the summary, which reads these results
    // while it is built. The welcome passes no key, so it leaves nothing here; a second result for
    // the same key replaces the first.
    if (!clave.isEmpty() && resultado) resultados_.insert(clave, *resultado);
    // The summary is the last position, so a further call there changes no step and rebuilds
    // nothing.
    if (paso_ >= kPasosImportacion + 1) return;
    ++paso_;
    mostrarPaso();
}

void ImportadorScreen::mostrarPaso() {
    const QXTheme &t = QXTheme::de(this);
    const bool importando = paso_ >= 1 && paso_ <= kPasosImportacion;
    if (paso_ == 0) {
        derecha_->setText(QStringLiteral("Importador de datos"));
        derecha_->setFont(fuenteTexto(15, 700));
        derecha_->setStyleSheet(QStringLiteral("color: %1;").arg(t.colores().onSurface.name()));
    } else if (importando) {
        derecha_->setText(QStringLiteral("Paso %1 de %2").arg(paso_).arg(kPasosImportacion));
        derecha_->setFont(fuenteTexto(13, 500));
        // HexArgb keeps the colour's alpha, which plain name() would drop.
        derecha_->setStyleSheet(
            QStringLiteral("color: %1;").arg(t.colores().onSurfaceVariant.name(QColor::HexArgb)));
    } else {
        derecha_->clear();
    }
    // One bar for the whole import: moving to the next step is drawn, not rebuilt.
    barra_->setVisible(importando);
    if (importando) {
        // The bar is looked up among the children of its box, which is hidden but not destroyed
        // outside the import steps. It is created once and later steps only move it.
        auto *progreso = barra_->findChild<BarraProgresoImportador *>();
        if (!progreso) {
            progreso = new BarraProgresoImportador(paso_, barra_);
            barra_->layout()->addWidget(progreso);
        }
        progreso->irAPaso(paso_);
    }
    QWidget *nueva = construirPaso();
    // The old view is usually the one whose callback led here, so its code may still be running;
    // deleteLater waits until control is back in the event loop. It must be taken out first, since
    // setWidget would delete it at once.
    if (QWidget *vieja = desliz_->takeWidget()) vieja->deleteLater();
    vista_ = nueva;
    desliz_->setWidget(nueva);
    entrarConTransicion(nueva);
}

// The new step fades in over 250 ms while sliding into place from 4 % of its width to the
// right; the effect is removed at the end so nothing is drawn through it afterwards.
void ImportadorScreen::entrarConTransicion(QWidget *nueva) {
    auto *opacidad = new QGraphicsOpacityEffect(nueva);
    // Invisible from the start, so the view does not flash at full strength before the first
    // animation frame.
    opacidad->setOpacity(0.0);
    nueva->setGraphicsEffect(opacidad);
    // Child of the view, which is also the context of both connections, so the animation ends with
    // the view if that goes first.
    auto *anim = new QVariantAnimation(nueva);
    anim->setDuration(250);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QWidget> vista(nueva);
    auto *marco = nueva->layout();
    // The slide is made by shifting the layout's margins. The original ones are kept, and each
    // frame is computed from them, so shifts do not add up.
    const QMargins base = marco ? marco->contentsMargins() : QMargins();
    connect(anim, &QVariantAnimation::valueChanged, nueva,
            [vista, opacidad, marco, base](const QVariant &v) {
                if (!vista) return;
                const double t = v.toDouble();
                opacidad->setOpacity(t);
                if (marco) {
                    // With a view 1000 wide and side margins of 24, t = 0 shifts by 40: left 64,
                    // right max(0, 24 - 40) = 0. At t = 0.5 the shift is 20: left 44, right 4. The
                    // clamp keeps the right margin from going negative.
                    const int desplazamiento = int((1.0 - t) * 0.04 * vista->width());
                    marco->setContentsMargins(base.left() + desplazamiento, base.top(),
                                              std::max(0, base.right() - desplazamiento),
                                              base.bottom());
                }
            });
    connect(anim, &QVariantAnimation::finished, nueva, [vista, marco, base] {
        if (!vista) return;
        if (marco) marco->setContentsMargins(base);
        // Setting no effect deletes the old one, so `opacidad` must not be used after this.
        vista->setGraphicsEffect(nullptr);
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

QWidget *ImportadorScreen::construirPaso() {
    // Reads the company id when called, so a step sees the id in force at that moment and not the
    // one from when it was built.
    auto empresa = [this] { return app_.sesion.empresaId.value(); };
    if (paso_ == 0)
        return new PasoBienvenida(empresa, acciones_.sincronizar, [this] { avanzar(); });
    if (paso_ <= kPasosImportacion) {
        // Steps count from 1 and the list from 0: step 1 takes entry 0. The list must hold at
        // least kPasosImportacion entries.
        const InfoPaso &info = pasosImportacion()[size_t(paso_ - 1)];
        const QString clave = info.clave;
        // The VAT rates are also read on demand, in the order of the company settings. Settings
        // with 21 and 10 give {21, 10}; without any rate, the list from tiposIvaVenta() is used
        // instead.
        EmpresaImportacion datos{empresa, [this] {
                                     std::vector<double> tipos;
                                     for (const TipoIva &t :
                                          app_.sesion.tenantConfig.value().tiposIva)
                                         tipos.push_back(t.porcentaje);
                                     return tipos.empty() ? tiposIvaVenta() : tipos;
                                 }};
        auto *p = new PasoImportacionWidget(info, std::move(datos), acciones_.importar,
                                            [this, clave](QString r) { avanzar(clave, r); });
        p->fijarRecuento(acciones_.recontar);
        return p;
    }
    return construirResumen();
}

QWidget *ImportadorScreen::construirResumen() {
    const QXTheme &t = QXTheme::de(this);
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("pasoResumen"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(14);
    // One bad result is enough to change the badge and heading: "✓" and "Omitido" together stay
    // green, while a third text with neither mark turns the badge amber.
    bool todoBien = true;
    for (const QString &r : resultados_) todoBien = todoBien && resultadoBueno(r);
    const QColor color = todoBien ? colores_importador::verde : colores_importador::ambar;
    auto *insigniaResumen = new QFrame(w);
    insigniaResumen->setObjectName(QStringLiteral("insigniaResumen"));
    insigniaResumen->setFixedSize(84, 84);
    // A radius of 42 on a square of 84 makes a circle. The selector by object name keeps the
    // background off other frames inside it.
    insigniaResumen->setStyleSheet(
        QStringLiteral("QFrame#insigniaResumen { background: %1; border-radius: 42px; }")
            .arg(color.name()));
    auto *centro = new QHBoxLayout(insigniaResumen);
    centro->addWidget(
        vistaIcono(todoBien ? Icono::Marca : Icono::MarcaCirculo, Qt::white, 40, insigniaResumen),
        0, Qt::AlignCenter);
    col->addWidget(insigniaResumen, 0, Qt::AlignHCenter);
    auto *titular = new QLabel(todoBien ? QStringLiteral("¡Importación completada!")
                                        : QStringLiteral("Proceso de importación finalizado"),
                               w);
    titular->setObjectName(QStringLiteral("titularResumen"));
    titular->setFont(fuenteTitulo(24, 800));
    titular->setAlignment(Qt::AlignCenter);
    col->addWidget(titular);
    QLabel *texto = textoImportador(
        QStringLiteral("Tu base de datos ha sido actualizada con los datos importados. Ya puedes "
                       "usar Quexal como si todo hubiera ocurrido dentro del programa."),
        14, 400, t.colores().onSurfaceVariant, w);
    texto->setAlignment(Qt::AlignCenter);
    col->addWidget(texto);
    QFrame *tarjeta = panelTintado(t.colores().outline, w, QStringLiteral("tarjetaResumen"));
    // Goes through the list of steps rather than the stored results, so rows follow the import
    // order and a step without a result gets no row.
    for (const InfoPaso &p : pasosImportacion())
        if (resultados_.contains(p.clave))
            columnaDe(tarjeta)->addWidget(filaResumen(p, resultados_.value(p.clave), tarjeta));
    col->addWidget(tarjeta);
    QPushButton *inicio = botonRelleno(QStringLiteral("irInicio"), QStringLiteral("Ir al inicio"),
                                       Icono::Casa, t.colores().primary, w);
    connect(inicio, &QPushButton::clicked, this,
            [this] { app_.router.go(QString(rutas::kInicio)); });
    col->addWidget(inicio);
    col->addStretch(1);
    return w;
}

QCoro::Task<void> ImportadorScreen::confirmarSalir() {
    const QXTheme &t = QXTheme::de(this);
    // The screen may be destroyed while the dialog is open, and the coroutine would still resume;
    // this pointer tells it so.
    QPointer<ImportadorScreen> yo(this);
    auto *d = new DialogRedondeado(window(), 18, true);
    d->setObjectName(QStringLiteral("dialogoSalirImportador"));
    // The dialog deletes itself once closed, so nothing after the wait may touch `d`; the answer
    // comes from the awaited value.
    d->setAttribute(Qt::WA_DeleteOnClose);
    QLabel *titulo = new QLabel(QStringLiteral("¿Salir del importador?"), d);
    titulo->setFont(fuenteTitulo(19, 700));
    d->contenido()->addWidget(titulo);
    d->contenido()->addWidget(textoImportador(
        QStringLiteral("Los datos ya importados permanecerán en el sistema.\nPodrás retomar la "
                       "importación en cualquier momento."),
        14, 400, t.colores().onSurface, d));
    QPushButton *seguir = botonTextoImportador(QStringLiteral("seguirImportando"),
                                               QStringLiteral("Seguir importando"), Icono::Atras,
                                               t.colores().primary, d);
    QPushButton *salir =
        botonTextoImportador(QStringLiteral("salirImportador"), QStringLiteral("Salir"),
                             Icono::Salir, t.colores().error, d);
    connect(salir, &QPushButton::clicked, d, &QDialog::accept);
    filaPie(d->contenido(), d, seguir, salir);
    d->abrir();
    const int respuesta = co_await esperarCierre(d);
    // `yo` is tested before app_ is used, as app_ belongs to the screen. Any ending other than
    // Accepted leaves the import where it was.
    if (!yo || respuesta != QDialog::Accepted) co_return;
    app_.router.volver(QString(rutas::kOpciones));
}

}  // namespace qx
