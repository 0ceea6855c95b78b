// An output file that is replaced only once it is complete: the writing goes
// to a temporary file beside it, renamed over it on success, so that a failed
// or interrupted run leaves the file that was there as it was.
#pragma once

#include <string>

namespace Orvex::Sidtool {

class ReplacedOutput {
 public:
  // kRemove: until this object goes, SIGINT, SIGTERM and SIGHUP remove the
  // temporary file and then end the process as the signal would, for a run
  // that cannot stop at a point of its own choosing. The handler is in place
  // before the file exists, so no signal can leave it behind.
  enum class OnSignal { kKeep, kRemove };

  // Creates the temporary file (private to the user until commit) in the
  // folder of path's target, with path's extension, since writers choose the
  // format by it. A path that names something other than a regular file (a
  // device, a pipe) is written directly. Throws std::runtime_error with the
  // system's reason when the temporary file cannot be created.
  explicit ReplacedOutput(const std::string& path, OnSignal on_signal = OnSignal::kKeep);
  // Removes the temporary file unless commit() has run.
  ~ReplacedOutput();
  ReplacedOutput(const ReplacedOutput&) = delete;
  ReplacedOutput& operator=(const ReplacedOutput&) = delete;

  // Where the writer writes.
  const std::string& writing_path() const { return writing_path_; }
  // Gives the file the permissions of the file it replaces (or those of a new
  // file) and renames it over the output. Throws std::runtime_error with the system's reason.
  void commit();

  // A writer's message with the temporary file's name replaced by the
  // output's, which is the one the user knows.
  std::string explain(const std::string& message) const;

  // Removes the temporary file of the object that removes on signals, if any:
  // for a signal handler of its own that ends the process (safe to call in one).
  static void remove_from_signal_handler();

 private:
  void create_temporary();
  void remove_on_signal();

  std::string target_;
  std::string writing_path_;
  unsigned mode_ = 0;
  bool temporary_ = false;
  bool committed_ = false;
};

}  // namespace Orvex::Sidtool
