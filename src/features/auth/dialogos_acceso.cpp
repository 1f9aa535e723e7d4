#include "features/auth/dialogos_acceso.h"

#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/pin_entry_widget.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx {

// ---------------------------------------------------------------- role dialog

BotonTipoDispositivo::BotonTipoDispositivo(Icono icono, const QString &texto, const QColor &color,
                                           QWidget *parent)
    : QAbstractButton(parent), icono_(icono), color_(color) {
    setText(texto);
    setCursor(Qt::PointingHandCursor);
    setFixedWidth(110);
    QFont f = QXTheme::de(this).fuente(EstiloTexto::BodyMedium);
    f.setBold(true);
    setFont(f);
}

QSize BotonTipoDispositivo::sizeHint() const { return {110, 100}; }

void BotonTipoDispositivo::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(conOpacidad(color_, 0.25), 1));
    p.setBrush(conOpacidad(color_, isDown() ? 0.16 : 0.08));
    p.drawRoundedRect(r, 14, 14);
    const qreal arriba = (height() - 32 - 8 - fontMetrics().height()) / 2.0;
    pintarIcono(p, icono_, QRectF((width() - 32) / 2.0, arriba, 32, 32), color_);
    p.setPen(color_);
    p.setFont(font());
    p.drawText(QRectF(0, arriba + 40, width(), fontMetrics().height()), Qt::AlignCenter, text());
}

DialogoTipoDispositivo::DialogoTipoDispositivo(QWidget *parent)
    : DialogoRedondeado(parent, 16, false) {
    setObjectName(QStringLiteral("dialogoTipoDispositivo"));
    const QXTheme &tema = QXTheme::de(this);
    auto *col = contenido();
    col->setSpacing(10);

    col->addWidget(vistaIcono(Icono::Dispositivos, tema.colores().primary, 32, this), 0,
                   Qt::AlignHCenter);
    auto *titulo = new QLabel(QStringLiteral("¿Cómo usas este equipo?"), this);
    titulo->setObjectName(QStringLiteral("tituloTipo"));
    QFont ft = tema.fuente(EstiloTexto::TitleMedium);
    ft.setBold(true);
    titulo->setFont(ft);
    titulo->setAlignment(Qt::AlignCenter);
    col->addWidget(titulo);
    auto *sub = new EtiquetaTema(QStringLiteral("Esto se guardará para accesos futuros."),
                                 EtiquetaTema::secundario(), this);
    sub->setObjectName(QStringLiteral("subtituloTipo"));
    sub->setFont(tema.fuente(EstiloTexto::LabelSmall));
    sub->setAlignment(Qt::AlignCenter);
    col->addWidget(sub);
    col->addSpacing(8);

    auto *fila = new QHBoxLayout;
    fila->setSpacing(16);
    auto elegir = [this](RolDispositivo rol) {
        eleccion_ = rol;
        accept();
    };
    auto *tpv = new BotonTipoDispositivo(Icono::Terminal, QStringLiteral("TPV"),
                                         QColor::fromRgba(kColorTpv), this);
    tpv->setObjectName(QStringLiteral("botonTipo_tpv"));
    connect(tpv, &QAbstractButton::clicked, this, [elegir] { elegir(RolDispositivo::tpv); });
    auto *gestion = new BotonTipoDispositivo(Icono::Ordenador, QStringLiteral("Gestión"),
                                             QColor::fromRgba(kColorGestion), this);
    gestion->setObjectName(QStringLiteral("botonTipo_gestion"));
    connect(gestion, &QAbstractButton::clicked, this,
            [elegir] { elegir(RolDispositivo::gestion); });
    fila->addStretch();
    fila->addWidget(tpv);
    fila->addStretch();
    fila->addWidget(gestion);
    fila->addStretch();
    col->addLayout(fila);
    col->addSpacing(8);

    auto *omitir = new QPushButton(QStringLiteral("Omitir"), this);
    omitir->setObjectName(QStringLiteral("botonOmitir"));
    omitir->setProperty("qxVariante", QStringLiteral("tenue"));
    omitir->setAutoDefault(false);
    connect(omitir, &QPushButton::clicked, this, [this] {
        eleccion_.reset();
        reject();
    });
    col->addWidget(omitir, 0, Qt::AlignRight);
    setMinimumWidth(340);
}

void DialogoTipoDispositivo::keyPressEvent(QKeyEvent *event) {
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    DialogoRedondeado::keyPressEvent(event);
}

QCoro::Task<std::optional<RolDispositivo>> mostrarDialogoTipo(QWidget *contexto) {
    QPointer<DialogoTipoDispositivo> dialogo =
        new DialogoTipoDispositivo(contexto ? contexto->window() : nullptr);
    dialogo->abrir();
    QPointer<QDialog> espera(dialogo.data());
    co_await esperarCierre(espera);
    if (!dialogo) co_return std::nullopt;
    const auto eleccion =
        dialogo->result() == QDialog::Accepted ? dialogo->eleccion() : std::nullopt;
    dialogo->deleteLater();
    co_return eleccion;
}

// ---------------------------------------------------------------- PIN creation

namespace {

QWidget *cabeceraPin(QWidget *parent) {
    auto *l = new QLabel(parent);
    l->setObjectName(QStringLiteral("iconoPin"));
    l->setPixmap(icono(Icono::Pin, QXTheme::de(parent).colores().primary, 36).pixmap(36, 36));
    l->setFixedSize(36, 36);
    return l;
}

}  // namespace

DialogoCrearPin::DialogoCrearPin(const QString &nombre, QWidget *parent)
    : DialogoRedondeado(parent, 16, false), nombre_(nombre) {
    setObjectName(QStringLiteral("dialogoCrearPin"));
    buildStep1();
}

void DialogoCrearPin::ponerPad(PinEntryWidget *pad) {
    // The old pad may be the one whose callback runs now: hide it and let it go later.
    if (pad_) {
        pad_->hide();
        pad_->deleteLater();
    }
    pad_ = pad;
    pad->setFixedWidth(280);
    contenido()->addWidget(pad);
    pad->show();
    adjustSize();
}

void DialogoCrearPin::buildStep1() {
    paso_ = 1;
    primerPin_.clear();
    PinEntryWidget::Parametros p;
    p.longitud = 4;
    p.titulo = QStringLiteral("Crea tu PIN de acceso");
    p.subtitulo = QStringLiteral("Se usará para acceso rápido a \"%1\"").arg(nombre_);
    p.cabecera = cabeceraPin(this);
    QPointer<DialogoCrearPin> yo(this);
    p.verificar = verificacionInmediata([yo](const QString &pin) {
        if (yo) yo->primerPin_ = pin;
        return true;
    });
    p.onExito = [yo] {
        if (yo) yo->buildStep2();
    };
    p.onCancelar = [yo] {
        if (!yo) return;
        yo->resultado_.reset();
        yo->reject();
    };
    auto *pad = new PinEntryWidget(std::move(p), this);
    pad->setObjectName(QStringLiteral("padPaso1"));
    ponerPad(pad);
}

void DialogoCrearPin::buildStep2() {
    paso_ = 2;
    PinEntryWidget::Parametros p;
    p.longitud = 4;
    p.titulo = QStringLiteral("Confirma tu PIN");
    p.subtitulo = QStringLiteral("Introduce el mismo PIN otra vez");
    p.cabecera = cabeceraPin(this);
    QPointer<DialogoCrearPin> yo(this);
    p.verificar =
        verificacionInmediata([yo](const QString &pin) { return yo && pin == yo->primerPin_; });
    p.onExito = [yo] {
        if (!yo) return;
        yo->resultado_ = yo->primerPin_;
        yo->accept();
    };
    p.onCancelar = [yo] {
        if (yo) yo->buildStep1();
    };
    auto *pad = new PinEntryWidget(std::move(p), this);
    pad->setObjectName(QStringLiteral("padPaso2"));
    ponerPad(pad);
}

void DialogoCrearPin::keyPressEvent(QKeyEvent *event) {
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    DialogoRedondeado::keyPressEvent(event);
}

QCoro::Task<std::optional<QString>> mostrarDialogoCrearPin(QWidget *contexto, QString nombre) {
    QPointer<DialogoCrearPin> dialogo =
        new DialogoCrearPin(nombre, contexto ? contexto->window() : nullptr);
    dialogo->abrir();
    QPointer<QDialog> espera(dialogo.data());
    co_await esperarCierre(espera);
    if (!dialogo) co_return std::nullopt;
    const auto pin = dialogo->result() == QDialog::Accepted ? dialogo->pin() : std::nullopt;
    dialogo->deleteLater();
    co_return pin;
}

// ---------------------------------------------------------------- removal

QCoro::Task<bool> confirmarEliminarEmpresa(QWidget *contexto, QString nombreEmpresa) {
    QPointer<DialogoRedondeado> dialogo =
        new DialogoRedondeado(contexto ? contexto->window() : nullptr, 14, true);
    dialogo->setObjectName(QStringLiteral("dialogoEliminarEmpresa"));
    const QXTheme &tema = QXTheme::de(dialogo);
    auto *col = dialogo->contenido();
    col->setSpacing(12);
    auto *titulo = new QLabel(QStringLiteral("Eliminar empresa"), dialogo);
    titulo->setObjectName(QStringLiteral("tituloEliminar"));
    titulo->setFont(tema.fuente(EstiloTexto::TitleLarge));
    col->addWidget(titulo);
    auto *cuerpo = new QLabel(QStringLiteral("¿Eliminar \"%1\" de este dispositivo?\n\n"
                                             "Tendrás que volver a iniciar sesión la próxima vez.")
                                  .arg(nombreEmpresa),
                              dialogo);
    cuerpo->setObjectName(QStringLiteral("cuerpoEliminar"));
    cuerpo->setWordWrap(true);
    cuerpo->setMinimumWidth(340);
    col->addWidget(cuerpo);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), dialogo);
    cancelar->setObjectName(QStringLiteral("botonCancelarEliminar"));
    cancelar->setProperty("qxVariante", QStringLiteral("tenue"));
    cancelar->setAutoDefault(false);
    auto *eliminar = new QPushButton(QStringLiteral("Eliminar"), dialogo);
    eliminar->setObjectName(QStringLiteral("botonEliminar"));
    eliminar->setProperty("qxVariante", QStringLiteral("peligro"));
    eliminar->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold;"
                       " border-radius: 10px; padding: 8px 16px; }")
            .arg(tema.colores().error.name()));
    eliminar->setAutoDefault(false);
    botones->addWidget(cancelar);
    botones->addWidget(eliminar);
    col->addLayout(botones);
    QObject::connect(cancelar, &QPushButton::clicked, dialogo, &QDialog::reject);
    QObject::connect(eliminar, &QPushButton::clicked, dialogo, &QDialog::accept);
    dialogo->abrir();
    QPointer<QDialog> espera(dialogo.data());
    const int r = co_await esperarCierre(espera);
    if (dialogo) dialogo->deleteLater();
    co_return r == QDialog::Accepted;
}

}  // namespace qx
