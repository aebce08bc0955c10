/*
 * Runs a table of steps as a small state machine on the tool session. next() prepares the step at
 * index_, sends it and gives control back to the event loop; the reply enters through
 * take_answer(), which has read_answer() work through it, moves index_ on and calls next() again.
 * sent_ keeps the requests in step order, while arrived_ parks replies that come before their
 * turn. Step callbacks and signal handlers may delete the queue, which is why QPointers to it are
 * tested after such calls. A run ends in finish().
 */
#include "tarnwick/tool/step_queue.h"

#include <algorithm>

#include <QPointer>

#include "tarnwick/tool/tool_session.h"

// Compares whole lines and whole codes, so a longer line that merely contains one of the texts
// does not count. Without such a line, code 10036 gives true and 10037 gives false.
bool is_lasting_failure(const OutputLines& output) {
  if (!output.has_error()) return false;
  for (const QString& line : output.lines())
    if (line == u"error: Unable to connect to the server!" ||
        line == u"error: Current Version is outdated! Please update.")
      return true;
  const QString code = output.value(labels::failure::code);
  for (const char* refused : {"10031", "10032", "10033", "10034", "10035", "10036"})
    if (code == QLatin1String(refused)) return true;
  return false;
}

bool is_unconfirmed_change(const OutputLines& output) {
  if (!output.has_error()) return false;
  for (const QString& line : output.lines())
    if (line ==
        u"error: The connection ended after the change was sent; it may have been made. "
        u"Reload to see.")
      return true;
  return false;
}

StepQueue::StepQueue(ToolRuns& runs, std::vector<ToolStep> steps, QString settings_options,
                     QObject* parent)
    : QObject(parent),
      runs_(&runs),
      steps_(std::move(steps)),
      settings_options_(std::move(settings_options)) {}

StepQueue::~StepQueue() {
  // A request still under way runs to its end; its answer is not wanted any more.
  drop_sent(0);
}

// Takes entries from the back, so the `keep` oldest stay. An id of 0 stands for a passed-over
// step, which has no request to drop.
void StepQueue::drop_sent(std::size_t keep) {
  while (sent_.size() > keep) {
    if (sent_.back().id != 0 && runs_) runs_->session().drop(sent_.back().id);
    sent_.pop_back();
  }
}

void StepQueue::start() {
  if (started_) return;
  started_ = true;
  if (!runs_) return finish({StepOutcome::End::cancelled, {}});
  activity_ = std::make_unique<ToolRuns::Activity>(*runs_);
  next();
}

void StepQueue::cancel() {
  if (!running()) return;
  cancelled_ = true;
  // The front entry stays so that its answer can still be read; next() then sees cancelled_. While
  // an answer is being read, its step has already left sent_, so the entry kept is the following
  // one, and finish() drops it.
  drop_sent(1);
}

void StepQueue::next() {
  const QPointer<StepQueue> self(this);
  while (index_ < steps_.size()) {
    if (cancelled_) return finish({StepOutcome::End::cancelled, {}});
    const ToolStep& step = steps_[index_];
    if (step.percent >= 0) {
      emit progress(step.percent, step.progress);
      if (!self) return;
    }
    if (step.begin) {
      step.begin();
      if (!self) return;
    }
    // A step sent with the one before it: its answer is awaited, or it was passed over.
    if (!sent_.empty() && sent_.front().index == index_) {
      const quint64 id = sent_.front().id;
      if (id != 0) {
        const auto arrived = arrived_.find(id);
        if (arrived == arrived_.end()) return;
        // Moved out and erased first, because reading the answer can reach finish(), which clears
        // arrived_.
        const ToolResult result = std::move(arrived->second);
        arrived_.erase(arrived);
        return take_answer(id, result);
      }
      sent_.pop_front();
      ++index_;
      continue;
    }
    if (step.runs && !step.runs()) {
      ++index_;
      continue;
    }
    send(index_);
    if (step.together) {
      // With steps 3, 4 and 5 together, the turn of step 3 deals with all three. If the `runs` of
      // step 4 says no, sent_ holds {3, a}, {4, 0}, {5, b}: the 0 keeps the place, and next() pops
      // it when index_ reaches 4.
      for (std::size_t i = index_ + 1; i < steps_.size() && steps_[i].together; ++i) {
        if (steps_[i].runs && !steps_[i].runs())
          sent_.push_back({i, 0});
        else
          send(i);
        if (!self) return;
      }
    }
    return;
  }
  finish({StepOutcome::End::completed, {}});
}

void StepQueue::send(std::size_t index) {
  const ToolStep& step = steps_[index];
  ArgumentString params;
  ArgumentString options;
  if (!settings_options_.isEmpty()) options.add_pairs(settings_options_);
  if (step.make) step.make(params, options);
  if (!runs_) return;
  const quint64 id = runs_->session().send(
      {step.command, params.text(), options.text()}, settings_options_, this,
      [this](quint64 answered, const ToolResult& result) { take_answer(answered, result); });
  sent_.push_back({index, id});
}

void StepQueue::take_answer(quint64 id, const ToolResult& result) {
  if (id == 0 || ended_) return;
  // An answer of a step sent with the one being read (arriving while that one's error or notice
  // is shown) waits for its turn.
  if (reading_ || sent_.empty() || sent_.front().id != id) {
    if (std::any_of(sent_.begin(), sent_.end(), [id](const Sent& s) { return s.id == id; }))
      arrived_.emplace(id, result);
    return;
  }
  sent_.pop_front();
  const QPointer<StepQueue> self(this);
  // Stays true while the queue is held, so replies of other steps are parked in arrived_ until
  // resume() clears it.
  reading_ = true;
  const bool go_on = read_answer(result);
  if (!self || held_) return;
  reading_ = false;
  if (!go_on) return;
  ++index_;
  next();
}

void StepQueue::hold() {
  if (may_hold_) held_ = true;
}

void StepQueue::resume() {
  if (!held_) return;
  held_ = false;
  const QPointer<StepQueue> self(this);
  // The local keeps the function alive when running it deletes the queue.
  const std::function<bool()> rest = std::move(rest_);
  rest_ = nullptr;
  const bool go_on = rest ? rest() : !ended_;
  if (!self || held_) return;
  reading_ = false;
  if (!go_on) return;
  ++index_;
  next();
}

bool StepQueue::go_on_unless_held(std::function<bool()> rest) {
  if (held_) {
    rest_ = std::move(rest);
    return false;
  }
  return rest();
}

bool StepQueue::read_answer(const ToolResult& result) {
  if (!result.ok()) {
    finish({StepOutcome::End::tool_failure, result});
    return false;
  }
  const QPointer<StepQueue> self(this);
  const ToolStep& step = steps_[index_];
  const OutputLines& output = result.output;
  if (output.has_error()) {
    if (is_unconfirmed_change(output)) change_unconfirmed_ = true;
    const bool lasting = is_lasting_failure(output);
    if (!step.show_error && !lasting) return after_error(output, lasting);
    api_error error;
    read_api_error(output, error);
    error.reason = result.reason;
    may_hold_ = true;
    emit show_error(error);
    if (!self) return false;
    may_hold_ = false;
    // `output` is captured by value because the result it belongs to may be gone by the time
    // resume() runs this; index_ has not moved, so after_error() finds the same step.
    return go_on_unless_held([this, output, lasting] { return after_error(output, lasting); });
  }
  if (step.read) {
    step.read(output);
    if (!self) return false;
  }
  if (!step.notice || ended_) return !ended_;
  const StepNotice notice = step.notice();
  if (!self) return false;
  // Without text the notice's `then` is not run either.
  if (notice.text.isEmpty()) return !ended_;
  may_hold_ = true;
  emit tell(notice);
  if (!self) return false;
  may_hold_ = false;
  return go_on_unless_held([this, then = notice.then] {
    const QPointer<StepQueue> alive(this);
    if (then) then();
    return alive && !ended_;
  });
}

bool StepQueue::after_error(const OutputLines& output, bool lasting) {
  const QPointer<StepQueue> self(this);
  // Comes before read_error, so a step does not get to handle a lasting failure itself.
  if (lasting) {
    finish({StepOutcome::End::lasting_failure, {}});
    return false;
  }
  const ToolStep& step = steps_[index_];
  if (step.read_error) step.read_error(output);
  if (!self) return false;
  if (step.stop_on_error) {
    finish({StepOutcome::End::stopped_on_error, {}});
    return false;
  }
  return !ended_;
}

void StepQueue::finish(const StepOutcome& outcome) {
  if (ended_) return;
  // Set before the signal, so a call of cancel() or finish() from a handler does nothing.
  ended_ = true;
  // Steps sent with the last one are not wanted any more.
  drop_sent(0);
  arrived_.clear();
  const QPointer<StepQueue> self(this);
  StepOutcome ended = outcome;
  ended.change_unconfirmed = change_unconfirmed_;
  emit finished(ended);
  // The handler may have deleted the queue; the activity ends with it or here.
  if (self) activity_.reset();
}
