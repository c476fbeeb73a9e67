#pragma once

#include "Platform/Result.h"

#include <QImage>
#include <QString>
#include <atomic>
#include <functional>

namespace kv {

// Cuts the hand (the foreground near the middle of a photo) out of its
// background: pixels judged background become transparent. This is OpenCV's
// grabCut, seeded from a centred rectangle and a skin-colour prior, run on a
// downscaled copy whose mask is scaled back to the photo; it is not a trained
// person-segmentation model. Stateless; safe to call from any thread.
class ImageProcessingService {
public:
    enum class ProcessingError { InvalidImage, ProcessingFailed, Cancelled };
    static QString message(ProcessingError error);

    // Longest side of the copy grabCut works on.
    static constexpr int kWorkingSide = 480;

    // The cut-out, the same size as `image`, or why not. `progress` (from 0
    // to 1) is called on the calling thread; `cancel` is checked between
    // steps.
    static Result<QImage, ProcessingError> removeBackground(const QImage& image,
                                                            const std::function<void(double)>& progress = {},
                                                            const std::atomic_bool* cancel = nullptr);

    // The one-channel mask (255 = kept) at the working size, before it is
    // scaled back; for measuring agreement with a known outline.
    static Result<QImage, ProcessingError> foregroundMask(const QImage& image,
                                                          const std::function<void(double)>& progress = {},
                                                          const std::atomic_bool* cancel = nullptr);
};

} // namespace kv
