/*
 * Asks for a role with two painted tiles and a skip button. A tile's click stores its role and
 * accepts, while skipping clears the choice and rejects, so the dialog's result and the stored
 * role agree. The coroutine at the end opens the dialog, waits for it to close, and returns the
 * role or nothing.
 */
#include "features/auth/dialog_tipo_dispositivo.h"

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

BotonTipoDispositivo::BotonTipoDispositivo(Icono icono, const QString &texto, const QColor &color,
                                           QWidget *parent)
    : QAbstractButton(parent), icono_(icono), color_(color) {
    setText(texto);
    setCursor(Qt::PointingHandCursor);
    setFixedWidth(110);
    // The font is set on the widget itself because sizing and painting both read it back:
    // paintEvent() centres the block by fontMetrics() and draws with font().
    QFont f = QXTheme::de(this).fuente(EstiloTexto::BodyMedium);
    f.setBold(true);
    setFont(f);
}

QSize BotonTipoDispositivo::sizeHint() const { return {110, 100}; }

void BotonTipoDispositivo::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-wide outline on pixel centres and keeps it inside the
    // widget; at 110 wide it runs from 0.5 to 109.5.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(conOpacidad(color_, 0.25), 1));
    p.setBrush(conOpacidad(color_, isDown() ? 0.16 : 0.08));
    p.drawRoundedRect(r, 14, 14);
    // Icon (32), gap (8) and one line of text are centred as a block. With a height of 100 and a
    // text line of 20, the icon starts at (100 - 60) / 2 = 20 and the label 40 lower, at 60.
    const qreal arriba = (height() - 32 - 8 - fontMetrics().height()) / 2.0;
    pintarIcono(p, icono_, QRectF((width() - 32) / 2.0, arriba, 32, 32), color_);
    p.setPen(color_);
    p.setFont(font());
    p.drawText(QRectF(0, arriba + 40, width(), fontMetrics().height()), Qt::AlignCenter, text());
}

DialogTipoDispositivo::DialogTipoDispositivo(QWidget *parent)
    : DialogRedondeado(parent, 16, false) {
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
    // The role is stored before accept(), because closing the dialog can wake the coroutine that
    // reads it.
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
    // A QPushButton in a QDialog is auto-default, so Enter could press it and skip the question.
    // The tiles are plain QAbstractButtons and have no such behaviour.
    omitir->setAutoDefault(false);
    connect(omitir, &QPushButton::clicked, this, [this] {
        eleccion_.reset();
        reject();
    });
    filaPie(col, nullptr, omitir);
    setMinimumWidth(340);
}

void DialogTipoDispositivo::keyPressEvent(QKeyEvent *event) {
    // Escape ends here: passed on, QDialog would reject and the caller would take it for "Omitir".
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    DialogRedondeado::keyPressEvent(event);
}

QCoro::Task<std::optional<RolDispositivo>> mostrarDialogoTipo(QWidget *contexto) {
    QPointer<DialogTipoDispositivo> dialogo =
        new DialogTipoDispositivo(contexto ? contexto->window() : nullptr);
    dialogo->abrir();
    QPointer<QDialog> espera(dialogo.data());
    co_await esperarCierre(espera);
    // The dialog is a child of the context's window and may have been destroyed with it during the
    // wait; the caller then gets the same answer as for "Omitir".
    if (!dialogo) co_return std::nullopt;
    const auto eleccion =
        dialogo->result() == QDialog::Accepted ? dialogo->eleccion() : std::nullopt;
    // The choice has been copied out. Deletion is deferred because this coroutine may be running
    // from the dialog's own closing signal.
    dialogo->deleteLater();
    co_return eleccion;
}

}  // namespace qx
