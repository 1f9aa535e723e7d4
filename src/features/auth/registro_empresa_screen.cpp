/*
 * Builds a static page telling the user that the account has no company, with one button that
 * signs the account out. The constructor lays everything out once, using the host name that hostDe
 * takes from the registration address. After that the only moving part is the button: its click
 * runs cerrarSesion, which waits for the logout and then calls the callback given by the owner. A
 * failed logout leaves the page in place with an error message and a usable button.
 */
#include "features/auth/registro_empresa_screen.h"

#include "core/util/tareas.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace qx {

namespace {

// A warning sign: a rounded triangle with an exclamation mark, in the error colour.
class IconoAviso : public QWidget {
public:
    explicit IconoAviso(QWidget *parent) : QWidget(parent) {
        setFixedSize(64, 64);
        setObjectName(QStringLiteral("iconoAviso"));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = QXTheme::de(this).colores().error;
        const qreal w = width(), h = height();
        QPainterPath tri;
        tri.moveTo(w / 2, h * 0.1);
        tri.lineTo(w * 0.94, h * 0.88);
        tri.lineTo(w * 0.06, h * 0.88);
        tri.closeSubpath();
        // The path itself has sharp corners; the round joins of this thick stroke, 5.12 px at the
        // fixed width of 64, give the triangle its rounded look.
        QPen pen(c, w * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(tri);
        p.drawLine(QPointF(w / 2, h * 0.38), QPointF(w / 2, h * 0.6));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(w / 2, h * 0.74), w * 0.05, w * 0.05);
    }
};

}  // namespace

QString RegistroEmpresaScreen::hostDe(const QString &web) {
    const QString t = web.trimmed();
    const QUrl url(t);
    if (url.isValid() && !url.host().isEmpty()) return url.host();
    return t;
}

RegistroEmpresaScreen::RegistroEmpresaScreen(AuthService &auth, const QString &webRegistro,
                                             std::function<void()> alSalir, QWidget *parent)
    : QWidget(parent), auth_(auth), alSalir_(std::move(alSalir)) {
    setObjectName(QStringLiteral("RegistroEmpresaScreen"));
    const QXTheme &tema = QXTheme::de(this);

    auto *fuera = new QVBoxLayout(this);
    fuera->addStretch();
    auto *contenido = new QWidget(this);
    contenido->setMaximumWidth(560);
    auto *col = new QVBoxLayout(contenido);
    col->setSpacing(16);

    col->addWidget(new IconoAviso(contenido), 0, Qt::AlignHCenter);

    auto *titulo = new QLabel(QStringLiteral("Cuenta no configurada"), contenido);
    titulo->setObjectName(QStringLiteral("titulo"));
    QFont ft = tema.fuente(EstiloTexto::TitleLarge);
    ft.setBold(true);
    titulo->setFont(ft);
    titulo->setAlignment(Qt::AlignCenter);
    col->addWidget(titulo);

    const QString host = hostDe(webRegistro);
    const QString segunda =
        host.isEmpty() ? QStringLiteral("Regístrate o contacta con soporte.")
                       : QStringLiteral("Regístrate en %1 o contacta con soporte.").arg(host);
    auto *mensaje = new QLabel(
        QStringLiteral("Esta cuenta no tiene una empresa asignada.\n") + segunda, contenido);
    mensaje->setObjectName(QStringLiteral("mensaje"));
    mensaje->setFont(tema.fuente(EstiloTexto::BodyLarge));
    mensaje->setAlignment(Qt::AlignCenter);
    mensaje->setWordWrap(true);
    col->addWidget(mensaje);

    volver_ = new QPushButton(QStringLiteral("Volver al inicio de sesión"), contenido);
    volver_->setObjectName(QStringLiteral("botonVolverLogin"));
    volver_->setMinimumHeight(44);
    const QColor acento = tema.colores().primaryTexto;
    volver_->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %1;"
                       " border-radius: 10px; padding: 8px 16px; }"
                       "QPushButton:disabled { color: %2; border-color: %2; }")
            .arg(acento.name(), tema.colores().outline.name()));
    col->addSpacing(8);
    col->addWidget(volver_);
    connect(volver_, &QPushButton::clicked, this, &RegistroEmpresaScreen::cerrarSesion);

    // Centred between stretches rather than by alignment, so it takes its full width (up to
    // its maximum) and the height its wrapped lines need at that width.
    auto *centro = new QHBoxLayout;
    centro->addStretch(1);
    // With stretches 1, 100 and 1 the content gets nearly the whole width of a narrow page; once
    // it reaches 560 the two side stretches share what is left.
    centro->addWidget(contenido, 100);
    centro->addStretch(1);
    fuera->addLayout(centro);
    fuera->addStretch();
}

void RegistroEmpresaScreen::cerrarSesion() {
    // Disabled before the logout starts, so a second click cannot launch another one. Only the
    // failure branch enables it again.
    volver_->setEnabled(false);
    // The page pointer and the service are parameters, not captures: a coroutine keeps its
    // parameters in its own frame, while captures would die with this local lambda when
    // cerrarSesion returns.
    auto tarea = [](QPointer<RegistroEmpresaScreen> yo, AuthService *auth) -> QCoro::Task<void> {
        try {
            co_await auth->logout();
            // The page may have been destroyed during the wait, so the guarded pointer is tested
            // before any member is used.
            if (yo && yo->alSalir_) yo->alSalir_();
        } catch (const std::exception &e) {
            if (yo) {
                yo->volver_->setEnabled(true);
                mostrarError(yo, QStringLiteral("Error al cerrar sesión: ") +
                                     QString::fromUtf8(e.what()));
            }
        }
    };
    sinEsperar(tarea(QPointer<RegistroEmpresaScreen>(this), &auth_));
}

}  // namespace qx
