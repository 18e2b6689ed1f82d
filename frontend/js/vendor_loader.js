// Libraries of the page that only some learners need, loaded the first time they are.
const loading = new Map();

// Runs the script at `src` once; resolves with what `ready()` then finds on the window, or
// rejects with `failure` (in Chinese) and lets a later call try again.
export function loadScript(src, ready, failure) {
  if (ready()) return Promise.resolve(ready());
  if (!loading.has(src)) {
    loading.set(src, new Promise(function (resolve, reject) {
      const script = document.createElement('script');
      script.src = src;
      script.onload = function () { resolve(ready()); };
      script.onerror = function () {
        loading.delete(src);
        script.remove();
        reject(new Error(failure));
      };
      document.body.appendChild(script);
    }));
  }
  return loading.get(src);
}

// The bytes that came from the native side in base64.
export function bytesOf(base64) {
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
  return bytes;
}
