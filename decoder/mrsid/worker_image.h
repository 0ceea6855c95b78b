// The image that one worker thread of a parallel decode decodes through: the
// properties and metadata of an opened image, with a block database of its own
// over the same open file.
#pragma once

#include <iosfwd>
#include <memory>

#include "decoder/mrsid/mrsid_image.h"

namespace Orvex {

class WorkerImage : public MrSIDImage {
 public:
  // source's block database must be open (locked) and source must outlive
  // the worker; see DBInfo::make_worker.
  explicit WorkerImage(const MrSIDImage& source);
  ~WorkerImage() override;

  DBInfo& block_database() const override;
  const MetadataReader& metadata() const override;
  void dump(std::ostream& out) const override;
  bool read_georeference(double* x_res, double* y_res, double* x_ul, double* y_ul, double* x_rot,
                         double* y_rot) const override;

 private:
  const MrSIDImage& source_;
  std::unique_ptr<DBInfo> database_;
};

}  // namespace Orvex
