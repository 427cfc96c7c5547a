// The register with the demo journal: the grid on a desktop, the cards on a phone, and the
// phone's editor over a tapped card.
#include <QTest>

#include "Gallery/ScreenGallery.h"

namespace quintavel::gallery {
namespace {

using enum GalleryWidth;

QUINTAVEL_GALLERY_SHOTS(RecordsShots) {
  Shot records{QStringLiteral("records"), {}, {Desktop, Phone}};
  Shot editor{QStringLiteral("records-editor"),
              [](ShotContext& shot) {
                // A tap on the first card (the list also holds cards made beyond the screen).
                QQuickItem* list = shot.Find(QStringLiteral("RecordsList"));
                if (list == nullptr) return;
                const QPointF top = list->mapToScene(QPointF(list->width() / 2, 24));
                QTest::mouseClick(&shot.Window, Qt::LeftButton, Qt::NoModifier, top.toPoint());
                shot.Settle();
              },
              {Phone}};
  return {records, editor};
}

}  // namespace
}  // namespace quintavel::gallery
