// What the package reader, the writer and the model operations are handed by whoever makes a model: the
// program builds one set at start (the codecs and the piece engine), tests and tools build their own.
#pragma once

#include "core/uRandomSource.h"
#include "data/uImageInfo.h"
#include "data/uKVStream.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kv {

class IClipboard;
class TJigsawProject2;
class TNamedData;
class TPackagePictureSteps;

using TEdgeShapes = std::array<uint8_t, 4>; // left, top, right, bottom

// How the stored cut of one picture is scaled: a fixed scale, or the grid fit over the picture's own width
// and height with its piece-count range.
struct TPictureCutScale {
  bool FitGrid = false;
  double Scale = 4.0; // when FitGrid is false
  int32_t NumPiecesMin = 0;
  int32_t NumPiecesMax = 0;
  bool operator==(const TPictureCutScale&) const = default;
};

// Computes the stored cut of one picture (the four edge bytes of each piece in row order), or nothing when
// no cut can be made.
using TPictureCutBuilder = std::function<std::optional<std::vector<TEdgeShapes>>(
    const TJigsawProject2& project, const TNamedData& picture, const TPictureCutScale& scale)>;
// Makes the cut builder for one completion of a model, so that what the cuts of all its pictures share (the
// piece shapes) is found once per completion, not once per picture.
using TPictureCutBatch = std::function<TPictureCutBuilder(const TJigsawProject2& project)>;

// Turns a complete BMP file into a complete JPEG file (the encoder's default quality); raises on bad data.
using TBmpToJpegConverter = std::function<TMemoryStream(const TMemoryStream& bmp)>;

struct TPackageServices {
  // New ids and the cuts a load completes draw from it; a set made without one gets a source of its own,
  // seeded from the clock.
  std::shared_ptr<TRandomSource> Random = std::make_shared<TRandomSource>();
  // Receives the errors a load goes on from (an unknown class in the published properties); without one
  // they are dropped.
  std::function<void(const std::string& message)> ErrorReporter;
  // Measures banners, extra pictures and old saved games' pictures; without one, measuring fails as a
  // picture that cannot be read.
  TImageSizeReader SizeReader;
  // Stores extra BMP pictures as the JPEG the package holds; without one, merging an extra BMP picture fails.
  TBmpToJpegConverter BmpToJpeg;
  // The writer's work with decoded pictures and the piece engine (thumbnail, prepared games, piece shapes);
  // without it a writer keeps what the model holds.
  std::shared_ptr<TPackagePictureSteps> PictureSteps;
  // Cuts the pictures whose stored cuts a load completes; without it stored cuts are not completed.
  TPictureCutBatch CutBatch;
  // Where the model is copied to and pasted from; without one copying fails and pasting finds nothing.
  std::shared_ptr<IClipboard> Clipboard;
};

} // namespace kv
