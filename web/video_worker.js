// The clips' pictures made ready for drawing, off the page's main thread: each VideoFrame
// the page takes from a <video> when the element presents a picture (web/video_pictures.js)
// becomes an ImageBitmap here and goes back. Turning a decoded picture into one the canvas
// can draw (its colours from YUV) is the one costly step of drawing a clip; done here it
// runs on another core, once a picture, not once a frame of the page.
'use strict';

self.onmessage = async ({ data }) => {
  const { key, frame } = data;
  const begun = performance.now();
  try {
    const bitmap = await createImageBitmap(frame);
    self.postMessage({ key, bitmap, spent: performance.now() - begun }, [bitmap]);
  } catch (error) {
    self.postMessage({ key, error: `${error.name}: ${error.message}` });
  } finally {
    // A decoder keeps only a few pictures: one held here would stall the clip.
    frame.close();
  }
};
