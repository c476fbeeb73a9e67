#include "Affiliate/ImageProcessingService.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace kv {

namespace {

constexpr int kIterations = 4;
constexpr int kMinWorkingSide = 8;

using MaskResult = Result<QImage, ImageProcessingService::ProcessingError>;

bool cancelled(const std::atomic_bool* cancel) { return cancel && cancel->load(); }

// The flattened photo (straight alpha) and its working copy in BGR.
struct PreparedImage {
    QImage flat;
    cv::Mat bgr;
    cv::Mat alpha;
};

std::optional<PreparedImage> prepare(const QImage& image)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return std::nullopt;
    PreparedImage p;
    p.flat = image.convertToFormat(QImage::Format_ARGB32);
    if (p.flat.isNull())
        return std::nullopt;
    const double factor = std::min(1.0, double(ImageProcessingService::kWorkingSide) /
                                            std::max(p.flat.width(), p.flat.height()));
    // A strip of a photo (1000x6) is stretched to the smallest side grabCut
    // can work on; the mask is stretched back over the photo on each axis.
    const QSize small(std::max(kMinWorkingSide, int(p.flat.width() * factor + 0.5)),
                      std::max(kMinWorkingSide, int(p.flat.height() * factor + 0.5)));
    const QImage scaled =
        small != p.flat.size() ? p.flat.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : p.flat;
    // QImage's ARGB32 is BGRA in memory on little-endian machines.
    cv::Mat bgra(scaled.height(), scaled.width(), CV_8UC4, const_cast<uchar*>(scaled.constBits()),
                 size_t(scaled.bytesPerLine()));
    cv::cvtColor(bgra, p.bgr, cv::COLOR_BGRA2BGR);
    cv::extractChannel(bgra, p.alpha, 3);
    return p;
}

MaskResult computeMask(const PreparedImage& p, const std::function<void(double)>& progress, const std::atomic_bool* cancel)
{
    using R = MaskResult;
    const int w = p.bgr.cols;
    const int h = p.bgr.rows;
    // The hand is expected near the middle: outside a centred rectangle is
    // background; inside it is probably background, except skin-coloured
    // pixels, which are probably the hand.
    const cv::Rect rect(w / 12, h / 12, w - 2 * (w / 12), h - 2 * (h / 12));
    cv::Mat mask(h, w, CV_8UC1, cv::Scalar(cv::GC_BGD));
    mask(rect).setTo(cv::GC_PR_BGD);
    cv::Mat ycrcb;
    cv::cvtColor(p.bgr, ycrcb, cv::COLOR_BGR2YCrCb);
    cv::Mat skin;
    cv::inRange(ycrcb, cv::Scalar(0, 133, 77), cv::Scalar(255, 173, 127), skin);
    cv::Mat inside = cv::Mat::zeros(h, w, CV_8UC1);
    inside(rect).setTo(255);
    cv::bitwise_and(skin, inside, skin);
    const int skinPixels = cv::countNonZero(skin);
    if (skinPixels > rect.area() / 50)
        mask.setTo(cv::GC_PR_FGD, skin);
    else
        mask(rect).setTo(cv::GC_PR_FGD); // no skin tones: a paw, a glove, a robot
    // Transparent pixels of the photo are background for certain.
    cv::Mat clear;
    cv::compare(p.alpha, 16, clear, cv::CMP_LT);
    mask.setTo(cv::GC_BGD, clear);
    if (cv::countNonZero(mask == cv::GC_PR_FGD) == 0 || cv::countNonZero(mask == cv::GC_BGD) == 0) {
        // grabCut needs both kinds of sample; a wholly clear photo stays clear.
        QImage empty(w, h, QImage::Format_Grayscale8);
        empty.fill(0);
        return R::success(empty);
    }

    cv::Mat bgModel, fgModel;
    try {
        for (int i = 0; i < kIterations; ++i) {
            if (cancelled(cancel))
                return R::failure(ImageProcessingService::ProcessingError::Cancelled);
            cv::grabCut(p.bgr, mask, rect, bgModel, fgModel, 1, i == 0 ? cv::GC_INIT_WITH_MASK : cv::GC_EVAL);
            if (progress)
                progress(0.1 + 0.7 * (i + 1) / kIterations);
        }
    } catch (const cv::Exception&) {
        return R::failure(ImageProcessingService::ProcessingError::ProcessingFailed);
    }
    cv::Mat fg = (mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD);
    // Speckles off, small holes closed.
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3));
    cv::morphologyEx(fg, fg, cv::MORPH_OPEN, kernel);
    cv::morphologyEx(fg, fg, cv::MORPH_CLOSE, kernel);
    QImage out(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        std::copy_n(fg.ptr<uchar>(y), w, out.scanLine(y));
    return R::success(out);
}

} // namespace

QString ImageProcessingService::message(ProcessingError error)
{
    switch (error) {
    case ProcessingError::InvalidImage: return QStringLiteral("The picture could not be read.");
    case ProcessingError::ProcessingFailed: return QStringLiteral("The background could not be separated from the hand.");
    case ProcessingError::Cancelled: return QStringLiteral("The background removal was stopped.");
    }
    return {};
}

Result<QImage, ImageProcessingService::ProcessingError>
ImageProcessingService::foregroundMask(const QImage& image, const std::function<void(double)>& progress,
                                       const std::atomic_bool* cancel)
{
    const auto prepared = prepare(image);
    if (!prepared)
        return MaskResult::failure(ProcessingError::InvalidImage);
    return computeMask(*prepared, progress, cancel);
}

Result<QImage, ImageProcessingService::ProcessingError>
ImageProcessingService::removeBackground(const QImage& image, const std::function<void(double)>& progress,
                                         const std::atomic_bool* cancel)
{
    if (progress)
        progress(0.0);
    const auto prepared = prepare(image);
    if (!prepared)
        return MaskResult::failure(ProcessingError::InvalidImage);
    if (progress)
        progress(0.1);
    auto mask = computeMask(*prepared, progress, cancel);
    if (!mask)
        return mask;
    if (cancelled(cancel))
        return MaskResult::failure(ProcessingError::Cancelled);

    // The mask is stretched over the whole photo on each axis; smooth
    // scaling keeps the edge soft.
    const QImage full = mask.value().scaled(prepared->flat.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage out = prepared->flat;
    for (int y = 0; y < out.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uchar* m = full.constScanLine(y);
        for (int x = 0; x < out.width(); ++x)
            row[x] = (row[x] & 0x00FFFFFFu) | (uint((qAlpha(row[x]) * m[x] + 127) / 255) << 24);
    }
    out.setDevicePixelRatio(image.devicePixelRatio());
    if (progress)
        progress(1.0);
    return Result<QImage, ProcessingError>::success(out);
}

} // namespace kv
