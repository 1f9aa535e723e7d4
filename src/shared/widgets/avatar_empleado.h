#pragma once
// Employee avatars: ten preset pictures drawn as colour emoji, chosen by the identifier
// stored in the employee's `avatar_id`; without one, the upper-case initial of the
// first name. AvatarEmpleadoPicker is the avatar field of the employee form.

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace qx {

struct EmpleadoAvatar {
    QString id;        // stored in avatar_id
    QString emoji;     // drawn for the avatar
    QString etiqueta;  // tooltip of the preset
};

struct EmpleadoAvatarRegistry {
    // The ten presets, in the order of the grid.
    static const QList<EmpleadoAvatar> &avatares();
    // The emoji of the preset whose id equals `id` exactly; none for none or no match.
    static std::optional<QString> emojiPara(const std::optional<QString> &id);
};

// The colour emoji font at a font size of `px`, corrected so that an emoji has the size a
// text engine that measures by the em gives it.
QFont fuenteEmoji(qreal px);

// The initial of `nombre` (as AvatarEmpleado::inicial) in `color`, bold, on `color` at
// 12 %, in a circle `lado` pixels wide, or a square rounded at 10 px when `circulo` is
// false: the avatar of a client, a budget's client or a document's.
QLabel *avatarInicial(const QString &nombre, const QColor &color, int lado, QWidget *padre,
                      bool circulo = true);

// A circle of radius `radius`: the preset's emoji at 0.88 × radius on `color` at 6 %,
// or the initial of `nombre` ("?" when empty) in the heading font, bold, at
// 0.77 × radius in `color` on `color` at 12 %.
class AvatarEmpleado : public QWidget {
    Q_OBJECT
public:
    AvatarEmpleado(std::optional<QString> avatarId, QString nombre, QColor color, qreal radius,
                   QWidget *parent = nullptr);

    // What the circle shows: the emoji, or the initial.
    QString contenido() const;
    // The first character of `nombre` as the user sees it (a whole emoji, a letter with
    // its accent), upper-cased, leading blanks skipped; "?" for a blank name.
    static QString inicial(const QString &nombre);

    void setColor(const QColor &color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QString> avatarId_;
    QString nombre_;
    QColor color_;
    qreal radius_;
};

// The avatar field: an 80 px circle with the chosen emoji (or a face and "Avatar") and a
// pencil badge. A click opens the grid of presets ("Elige un avatar"), which closes on a
// click outside it. Choosing a preset or "Quitar avatar" calls `onChanged`.
class AvatarEmpleadoPicker : public QWidget {
    Q_OBJECT
public:
    using OnChanged = std::function<void(std::optional<QString>)>;

    AvatarEmpleadoPicker(std::optional<QString> avatarId, OnChanged onChanged,
                         QWidget *parent = nullptr);

    // The identifier chosen so far (taken from avatarId only when the field is made).
    std::optional<QString> seleccionado() const { return seleccionado_; }
    // Opens the grid of presets.
    void mostrarGrid();

    QSize sizeHint() const override { return {80, 80}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void elegir(std::optional<QString> id);

    std::optional<QString> seleccionado_;
    OnChanged onChanged_;
};

}  // namespace qx
