// A worker's view of an opened image.
#include "decoder/mrsid/worker_image.h"

#include "decoder/database/db_info.h"

namespace Orvex {

// The base constructor takes over the properties that source already derived, so derive_properties
// is not called here. Only the block database is new, made from source's own by make_worker; the
// overrides for metadata, description and world file forward to source_.
WorkerImage::WorkerImage(const MrSIDImage& source)
    : MrSIDImage(SamePropertiesAs{source}),
      source_(source),
      database_(source.block_database().make_worker()) {}

WorkerImage::~WorkerImage() = default;

DBInfo& WorkerImage::block_database() const { return *database_; }

const MetadataReader& WorkerImage::metadata() const { return source_.metadata(); }

void WorkerImage::dump(std::ostream& out) const { source_.dump(out); }

bool WorkerImage::read_georeference(double* x_res, double* y_res, double* x_ul, double* y_ul,
                                    double* x_rot, double* y_rot) const {
  return source_.read_georeference(x_res, y_res, x_ul, y_ul, x_rot, y_rot);
}

}  // namespace Orvex
