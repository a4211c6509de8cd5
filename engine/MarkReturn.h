// The return of consumption marks: after the relay upload, tells the management center for each
// partition how far the consumer group's messages were delivered, and finishes the asset's
// experience data (both mark sections cleared, data files deleted) once every partition the pull
// stored was delivered up to the position it stored, and nothing else was delivered. Task thread only; sends no events, ignores the cancel flag.
#pragma once

namespace engine {

// True when every mark request was accepted (whether or not the data was finished with); false
// when there are no upload marks or a request failed, leaving marks and files as they were.
bool ReturnMarksToConsole();

}  // namespace engine
